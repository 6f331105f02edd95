// SPDX-License-Identifier: GPL-2.0-or-later
// The window's halving gives what SDL's linear stretch gives at half the
// size, to within a level of rounding, whatever the width.

#include "sim/capture/halve_pixels.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

TEST(HalvePixels, AsSdlsLinearStretchAtHalfTheSize) {
    std::mt19937 rng(7);
    // Widths below, at and beyond the four pixels done at once, and the
    // window's own.
    for (const int w : {1, 3, 4, 7, 160, 321}) {
        const int h = 9;
        std::vector<uint8_t> src(size_t(w) * 2 * h * 2 * 4);
        for (uint8_t& v : src) v = uint8_t(rng());
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(src.data(), w * 2, h * 2, 32, w * 8,
                                                               SDL_PIXELFORMAT_RGB888);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_TRUE(from && to) << SDL_GetError();
        ASSERT_EQ(SDL_SoftStretchLinear(from, nullptr, to, nullptr), 0) << SDL_GetError();
        std::vector<uint8_t> ours(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            sim::halve_row_bgr0(&src[size_t(2 * y) * w * 8], &src[size_t(2 * y + 1) * w * 8],
                                &ours[size_t(y) * w * 4], w);
        int worst = 0, differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {  // the fourth byte is padding to SDL
                    const int sdl =
                        static_cast<const uint8_t*>(to->pixels)[y * to->pitch + x * 4 + c];
                    const int d = std::abs(sdl - ours[(size_t(y) * w + x) * 4 + c]);
                    worst = std::max(worst, d);
                    differ += d != 0;
                }
        EXPECT_LE(worst, 1) << "width " << w;
        // Not equal by chance only: a flat picture is left as it is.
        EXPECT_LT(differ, w * h * 3) << "width " << w;
        SDL_FreeSurface(from);
        SDL_FreeSurface(to);
    }
}

TEST(HalvePixels, SquaresOfOneColourStayThatColour) {
    const int w = 13;
    std::vector<uint8_t> src(size_t(w) * 2 * 2 * 4), ours(size_t(w) * 4);
    for (int x = 0; x < w * 2; ++x)
        for (int c = 0; c < 4; ++c)
            src[size_t(x) * 4 + c] = src[size_t(w * 2 + x) * 4 + c] = uint8_t(x / 2 * 19 + c * 60);
    sim::halve_row_bgr0(src.data(), src.data() + w * 8, ours.data(), w);
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(ours[size_t(x) * 4 + c], uint8_t(x * 19 + c * 60));
}

}  // namespace
