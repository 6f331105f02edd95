// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A tiny 5x7 bitmap font for the captions of the contact sheet: digits and
// the few signs the captions use.

#include <cstdint>
#include <string_view>

#include "sim/capture/png_file.h"

namespace sim {

inline constexpr int FONT_WIDTH = 5;
inline constexpr int FONT_HEIGHT = 7;
inline constexpr int FONT_ADVANCE = 6;

// Draws `text` with its top-left corner at x, y, each font pixel as a
// scale x scale square; characters the font lacks are left blank.
void draw_text(rgb_image& image, int x, int y, std::string_view text, int scale, uint8_t r,
               uint8_t g, uint8_t b);

}  // namespace sim
