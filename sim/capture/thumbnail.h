// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Thumbnails: a picture shrunk by an integer factor, each factor x factor
// square averaged into one pixel, held as plain RGB pixels.

#include <cstdint>
#include <vector>

#include "sim/capture/png_file.h"

namespace sim {

inline constexpr int THUMB_FACTOR = 6;  // 1920x1080 -> 320x180

// Shrinks a whole picture.
rgb_image shrink(const rgb_image& in, int factor);

// The same, fed a row at a time from the top: after `height` rows `out`
// holds what shrink gives for the whole picture. Its buffers are kept from
// picture to picture.
struct row_shrinker {
    int factor = 1;
    int rows_in = 0;
    rgb_image out;
    // Per input column and colour, the sum over the rows of the output row
    // being made (at most factor * 255: a factor up to 257 fits).
    std::vector<uint16_t> sums;
};
void shrink_begin(row_shrinker& s, int width, int height, int factor);
void shrink_row(row_shrinker& s, const uint8_t* row);

}  // namespace sim
