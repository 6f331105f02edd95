// SPDX-License-Identifier: GPL-2.0-or-later
// Sample scaling and frame header fields.

#include <climits>

#include <gtest/gtest.h>

#include "audio/mp3_frame_search.h"
#include "audio/mp3f.h"

namespace {

struct scale_case {
    mad_fixed_t in;
    int out;
};

TEST(Scale, RoundsClipsAndShifts) {
    const scale_case cases[] = {
        {0, 0},
        {0x0FFF, 0},  // just under half a step
        {0x1000, 1},  // half a step rounds up
        {0x1FFF, 1},
        {0x3000, 2},
        {-0x1000, 0},  // -0.5 step rounds towards +
        {-0x1001, -1},
        {-0x2000, -1},
        {0x08000000, 16384},  // 0.5
        {-0x08000000, -16384},
        {0x0FFFEFFF, 32767},    // largest value that rounds within range
        {0x0FFFF000, 32767},    // rounds to 1.0: clipped
        {0x10000000, 32767},    // 1.0
        {0x7FFFFFFF, 32767},    // the addition must not wrap
        {-0x10000000, -32768},  // -1.0
        {-0x10001000, -32768},
        {-0x10001001, -32768},
        {INT_MIN, -32768},
    };
    for (const auto& c : cases) EXPECT_EQ(scale(c.in), c.out) << "scale(" << c.in << ")";
}

struct field_case {
    unsigned char b[4];
    unsigned sync, version, layer, errp, bitrate, samp_freq, padding, prvate, channelmode, modex,
        copyright, original, emphasis;
};

int as_read(const unsigned char b[4]) {
    // The bytes as a 4-byte read leaves them in an int on the board: the
    // first byte in bits 0-7.
    return static_cast<int>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                            uint32_t(b[3]) << 24);
}

TEST(Bitremap, SplitsTheHeaderIntoItsFields) {
    const field_case cases[] = {
        {{0xFF, 0xFB, 0x92, 0x64}, 0x7FF, 3, 1, 1, 9, 0, 1, 0, 1, 2, 0, 1, 0},
        {{0xFF, 0xF3, 0x84, 0xC4}, 0x7FF, 2, 1, 1, 8, 1, 0, 0, 3, 0, 0, 1, 0},
        {{0xFF, 0xFA, 0x90, 0x64}, 0x7FF, 3, 1, 0, 9, 0, 0, 0, 1, 2, 0, 1, 0},
        {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x7FF, 3, 3, 1, 15, 3, 1, 1, 3, 3, 1, 1, 3},
        // One field at a time, from the first byte's top bit down.
        {{0x80, 0x00, 0x00, 0x00}, 0x400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x20, 0x00, 0x00}, 0x001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x10, 0x00, 0x00}, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x04, 0x00, 0x00}, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x00, 0x80, 0x00}, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x00, 0x08, 0x00}, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
        {{0x00, 0x00, 0x01, 0x00}, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {{0x00, 0x00, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0},
        {{0x00, 0x00, 0x00, 0x10}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {{0x00, 0x00, 0x00, 0x08}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {{0x00, 0x00, 0x00, 0x02}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        frameh h;
        h.ival = static_cast<uint32_t>(bitremap(as_read(c.b)));
        const auto& f = h.bitpack;
        SCOPED_TRACE(testing::Message() << std::hex << int(c.b[0]) << ' ' << int(c.b[1]) << ' '
                                        << int(c.b[2]) << ' ' << int(c.b[3]));
        EXPECT_EQ(f.sync, c.sync);
        EXPECT_EQ(f.version, c.version);
        EXPECT_EQ(f.layer, c.layer);
        EXPECT_EQ(f.errp, c.errp);
        EXPECT_EQ(f.bitrate, c.bitrate);
        EXPECT_EQ(f.samp_freq, c.samp_freq);
        EXPECT_EQ(f.padding, c.padding);
        EXPECT_EQ(f.prvate, c.prvate);
        EXPECT_EQ(f.channelmode, c.channelmode);
        EXPECT_EQ(f.modex, c.modex);
        EXPECT_EQ(f.copyright, c.copyright);
        EXPECT_EQ(f.original, c.original);
        EXPECT_EQ(f.emphasis, c.emphasis);
    }
}

struct length_case {
    unsigned char b[4];
    uint32_t length;
};

TEST(FrameLength, FollowsTheStandardsAndRefusesWhatHasNone) {
    const length_case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 417},   // MPEG-1 L3 128k 44.1k
        {{0xFF, 0xFB, 0x92, 0x64}, 418},   // padded
        {{0xFF, 0xFB, 0xE0, 0x64}, 1044},  // 320k 44.1k
        {{0xFF, 0xFB, 0xD8, 0x64}, 1152},  // 256k 32k
        {{0xFF, 0xFB, 0xE8, 0x64}, 1440},  // 320k 32k
        {{0xFF, 0xF3, 0x84, 0xC4}, 192},   // MPEG-2 L3 64k 24k
        {{0xFF, 0xE3, 0xE8, 0xC4}, 1440},  // MPEG-2.5 L3 160k 8k
        {{0xFF, 0xE5, 0xEA, 0xC4}, 2881},  // MPEG-2.5 L2 160k 8k, padded: the largest
        {{0xFF, 0xFD, 0xE8, 0x04}, 1728},  // MPEG-1 L2 384k 32k
        {{0xFF, 0xFF, 0xE8, 0x04}, 672},   // MPEG-1 L1 448k 32k
        {{0xFF, 0xFB, 0x00, 0x64}, 0},     // free format
        {{0xFF, 0xFB, 0xF0, 0x64}, 0},     // bit-rate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, 0},     // reserved frequency
        {{0xFF, 0xEB, 0x90, 0x64}, 0},     // reserved version
        {{0xFF, 0xF9, 0x90, 0x64}, 0},     // reserved layer
        {{0xFF, 0x1B, 0x90, 0x64}, 0},     // only 8 sync bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(mp3_frame_length(c.b), c.length) << std::hex << int(c.b[0]) << ' ' << int(c.b[1])
                                                   << ' ' << int(c.b[2]) << ' ' << int(c.b[3]);
    EXPECT_LE(2881u, kMp3MaxFrame);
    EXPECT_LE(kMp3MaxFrame + MAD_BUFFER_GUARD, kMp3MaxBuffer);
}

}  // namespace
