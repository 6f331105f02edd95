// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which sequences the decode loop accepts.

#include <cstddef>

#include "hw/memory_map.h"

// MPEG-2's largest common picture (High Level).
inline constexpr unsigned MPEG_MAX_WIDTH = 1920;
inline constexpr unsigned MPEG_MAX_HEIGHT = 1152;
// A picture in 32-bit pixels must fit between the two frame buffers.
inline constexpr size_t MPEG_MAX_PIXELS = (FRAME1_OFFSET - FRAME0_OFFSET) / 4;

// `width` and `height` are the decoder's buffer size (macroblock-rounded);
// a crafted header may ask for up to 16383 x 16383, which would make each
// pool buffer 800 MB.
constexpr bool sequence_fits(unsigned width, unsigned height) {
    return width > 0 && height > 0 && width <= MPEG_MAX_WIDTH && height <= MPEG_MAX_HEIGHT &&
           static_cast<size_t>(width) * height <= MPEG_MAX_PIXELS;
}
