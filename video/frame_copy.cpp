// SPDX-License-Identifier: GPL-2.0-or-later
// The copy runs from the last bytes to the first, in pieces of 16 KiB (each
// piece front to back). Whoever reads the frame next starts at its first row:
// the frame reader scans from the top, and on the virtual board the frame's
// checksum is taken over it at once. A copy that ends at the first row leaves
// the first rows in the cache rather than the last ones, so that a reader
// front to back finds most of a 640x480 frame still in a 1 MiB cache level
// instead of having been pushed out by the rows after it.

#include "video/frame_copy.h"

#include <algorithm>
#include <cstring>

void copy_to_frame(volatile uint32_t* frame, const uint8_t* picture, size_t bytes) {
    constexpr size_t piece = 16 * 1024;
    auto* dst = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(frame));
    size_t end = bytes;
    while (end > 0) {
        const size_t n = std::min(piece, end);
        end -= n;
        std::memcpy(dst + end, picture + end, n);
    }
}
