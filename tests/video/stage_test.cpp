// SPDX-License-Identifier: GPL-2.0-or-later
// Placing pictures of any size top-left into the 640x480 staging picture.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "video/stage.h"

// Found by argument lookup, so it lives beside the type.
void PrintTo(const picture_geometry& g, std::ostream* os) {
    *os << g.width << "x" << g.height << " in " << g.stride << "x" << g.rows;
}

namespace {

class Stage : public testing::TestWithParam<picture_geometry> {};

TEST_P(Stage, CopiesTheShownCornerAndBlanksTheRest) {
    const picture_geometry g = GetParam();
    // Exactly the decoder's buffer size: reading past it is caught by the
    // sanitizer build. Each pixel says where it is.
    std::vector<uint8_t> src(picture_bytes(g));
    for (size_t y = 0; y < g.rows; ++y)
        for (size_t x = 0; x < g.stride; ++x) {
            uint8_t* px = &src[(y * g.stride + x) * 3];
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = static_cast<uint8_t>(0x80 | ((x >> 8) << 4) | (y >> 8));
        }
    // Left over from an earlier, larger picture.
    auto staging = std::make_unique<std::array<uint8_t, FRAME_BYTES>>();
    staging->fill(0x77);
    stage_picture(src.data(), g, *staging);

    size_t wrong = 0;
    for (size_t y = 0; y < 480; ++y)
        for (size_t x = 0; x < 640; ++x) {
            const uint8_t* px = &(*staging)[(y * 640 + x) * 4];
            const bool inside = x < g.width && y < g.height;
            const uint8_t b = inside ? static_cast<uint8_t>(0x80 | ((x >> 8) << 4) | (y >> 8)) : 0;
            const uint8_t gr = inside ? static_cast<uint8_t>(y) : 0;
            const uint8_t r = inside ? static_cast<uint8_t>(x) : 0;
            if (px[0] != b || px[1] != gr || px[2] != r || px[3] != 0) ++wrong;
        }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Stage,
    testing::Values(picture_geometry{640, 480, 640, 480},  // the usual
                    picture_geometry{320, 240, 320, 240},  // padded
                    picture_geometry{320, 256, 320, 240},  // interlaced rounding
                    picture_geometry{656, 496, 650, 490},  // cropped, rounded stride
                    picture_geometry{720, 576, 720, 576},  // cropped
                    picture_geometry{640, 496, 640, 490},  // same width, rounded rows
                    picture_geometry{1920, 1088, 1920, 1080}, picture_geometry{16, 16, 1, 1}));

}  // namespace
