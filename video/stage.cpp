// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/stage.h"

#include <algorithm>
#include <cstring>

#include "video/repack.h"

// Clips the picture to the frame, repacks it in one run or row by row and zeroes the rest, so
// nothing of an earlier picture survives in `staging`.
void stage_picture(const uint8_t* src, const picture_geometry& g,
                   std::span<uint8_t, FRAME_BYTES> staging) {
    constexpr size_t row_bytes = FRAME_WIDTH * 4;
    const unsigned cols = std::min<unsigned>(g.width, FRAME_WIDTH);
    const unsigned rows = std::min<unsigned>(g.height, FRAME_HEIGHT);
    uint8_t* dst = staging.data();

    // Width alone is not enough: with a stride of 720, `cols` is also 640, but source rows start
    // 2160 bytes apart, not 1920.
    if (cols == FRAME_WIDTH && g.stride == FRAME_WIDTH) {
        // Rows follow each other in both pictures: one run for all of them.
        repack_rgb24_to_bgr0(src, dst, static_cast<size_t>(rows) * FRAME_WIDTH);
    } else {
        for (unsigned r = 0; r < rows; ++r) {
            uint8_t* out = dst + r * row_bytes;
            repack_rgb24_to_bgr0(src + static_cast<size_t>(r) * g.stride * 3, out, cols);
            std::memset(out + cols * 4, 0, row_bytes - cols * 4);
        }
    }
    // Clears nothing when the picture has 480 rows or more.
    std::memset(dst + rows * row_bytes, 0, (FRAME_HEIGHT - rows) * row_bytes);
}
