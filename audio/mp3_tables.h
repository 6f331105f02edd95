// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Names and values the stream description is built from, indexed by the
// fields of the first frame header.

#include <array>
#include <cstdint>

// [version]: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
inline constexpr std::array<const char*, 4> versionp{"MPEG2.5", "Undefined", "MPEG2", "MPEG1"};
// [layer]: 0 reserved, 1 Layer III, 2 Layer II, 3 Layer I.
inline constexpr std::array<const char*, 4> layerp{"Undefined", "Layer3", "Layer2", "Layer1"};
// [channelmode]
inline constexpr std::array<const char*, 4> channelmode{"Stereo", "Joint Stereo", "Double Channel",
                                                        "Single Channel"};

// Hz, [row][samp_freq field]: rows MPEG-1, MPEG-2, MPEG-2.5; the fourth
// column is the reserved index. The MPEG-2.5 11024 is what the board has
// always printed.
inline constexpr std::array<std::array<int32_t, 4>, 3> samp_freq{{
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11024, 12000, 8000, 0},
}};

// The true rates, [row][samp_freq field] as above: what frame lengths and
// the codec rate are worked out from.
inline constexpr std::array<std::array<int32_t, 4>, 3> true_samp_freq{{
    {44100, 48000, 32000, 0},
    {22050, 24000, 16000, 0},
    {11025, 12000, 8000, 0},
}};

// kbit/s, [row][column][bitrate field]: rows MPEG-1 and MPEG-2/2.5; columns
// Layer I, II, III; index 0 is free format. Index 15 is forbidden and has no
// entry.
inline constexpr std::array<std::array<std::array<int32_t, 15>, 3>, 2> bitrate{{
    {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    }},
    {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }},
}};

// What the description prints for the forbidden bit-rate index 15: like
// free format, no known rate.
inline constexpr int32_t kForbiddenBitrate = 0;

constexpr int32_t bitrate_kbps(int row, int column, unsigned index) {
    return index < bitrate[0][0].size() ? bitrate[row][column][index] : kForbiddenBitrate;
}
