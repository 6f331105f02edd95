// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Places one decoded picture into the 640x480 staging picture.

#include <cstddef>
#include <cstdint>
#include <span>

#include "hw/memory_map.h"

// Layout of the decoder's packed RGB picture.
struct picture_geometry {
    unsigned stride;  // pixels per row of the buffer (macroblock-rounded width)
    unsigned rows;    // rows of the buffer (macroblock-rounded height)
    unsigned width;   // shown pixels per row
    unsigned height;  // shown rows
};

// Bytes of a buffer with this layout.
constexpr size_t picture_bytes(const picture_geometry& g) {
    return static_cast<size_t>(g.stride) * g.rows * 3;
}

// Repacks the picture into `staging` top-left aligned: cropped to 640x480,
// and what it does not cover is black. Reads only inside the picture's
// shown rows and columns, writes only inside `staging`.
void stage_picture(const uint8_t* src, const picture_geometry& g,
                   std::span<uint8_t, FRAME_BYTES> staging);
