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

// What the tables give for a header's fields. The rows and the column are
// chosen as the description chooses them, for every value of the fields:
// the reserved version 1 reads the MPEG-1 rows, the reserved layer 0 the
// Layer I column.
struct mp3_header_rates {
    int32_t sampfreq;  // Hz, as printed
    int32_t truefreq;  // Hz
    int32_t brate;     // kbit/s; 0 for free format and the forbidden index
};

constexpr mp3_header_rates mp3_rates_of(unsigned version, unsigned layer, unsigned bitrate_index,
                                        unsigned samp_freq_index) {
    const int bitratei1 = (version & 1) ? 0 : 1;
    const int bitratei2 = (layer == 0 || layer == 3) ? 0 : layer == 1 ? 2 : 1;
    const int samp_freqi1 = (version & 1) ? 0 : version == 2 ? 1 : 2;
    const int32_t brate = bitrate_index < bitrate[0][0].size()
                              ? bitrate[bitratei1][bitratei2][bitrate_index]
                              : kForbiddenBitrate;
    return {samp_freq[samp_freqi1][samp_freq_index], true_samp_freq[samp_freqi1][samp_freq_index],
            brate};
}
