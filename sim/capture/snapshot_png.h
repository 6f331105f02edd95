// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PNG files of mixer pictures, written fast. Such a picture is mostly flat
// (background, an outline) and repeats from row to row; only a layer's
// pixels are new in each row. The flat parts of a row are deflated once and
// their bytes reused for every row that repeats them; the layer's pixels go
// into deflate's stored blocks as they are. A snapshot then costs about one
// pass over the layer's bytes, at the price of a larger file where the
// layer's pixels would have packed. The file decodes to the same pixels as
// any other encoding of the picture, and the same picture always gives the
// same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/capture/deflater.h"

namespace sim {

// How a row of the picture relates to the row above. Columns [x0, x1) are
// stored as they are (none when x0 == x1); with `repeats`, everything
// outside them is the row above's, and so are x0 and x1.
struct row_shape {
    int x0 = 0, x1 = 0;
    bool repeats = false;
};

// Fills row `y` (width * 3 bytes, RGB) and says how it relates to row
// y - 1, whose bytes `row` still holds when the source is called (rows come
// in order from the top, into the same buffer).
using snapshot_row_source = std::function<row_shape(int y, uint8_t* row)>;

// A deflated flat part of a row, kept while the rows below repeat it.
struct flat_part {
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;  // of the part's own bytes
    size_t bytes = 0;    // how many
};

// The writer's buffers and deflate state, made with the first picture and
// reused for every one after it.
struct snapshot_png {
    deflater flat;
    std::vector<uint8_t> row;      // the row being written
    std::vector<uint8_t> scratch;  // a flat part with its filter byte
    std::vector<uint8_t> idat;     // deflated bytes waiting for their chunk
    flat_part head, tail;          // before x0 (with the filter byte), from x1
};

// Writes an 8-bit RGB picture of `width` x `height`. False, with errno set
// where the system said why, when the file could not be written whole (it
// is then removed).
bool snapshot_png_write(snapshot_png& w, const std::string& path, int width, int height,
                        const snapshot_row_source& rows);

}  // namespace sim
