// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PNG files of mixer pictures and contact sheets, written fast. Such a
// picture is mostly flat (background, an outline) and repeats from row to
// row; only a layer's pixels are new in each row. The picture's data is
// written as segments: deflate streams of their own, each ending
// byte-aligned, so that one made once may stand wherever its bytes recur.
// The flat parts of a row are deflated once and reused for every row that
// repeats them; the layer's pixels go into deflate's stored blocks as they
// are. A snapshot then costs about one pass over the layer's bytes, at the
// price of a larger file where the layer's pixels would have packed. The
// file decodes to the same pixels as any other encoding of the picture, and
// the same picture always gives the same bytes.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim/capture/deflater.h"

namespace sim {

// Some bytes of the picture's data (filter bytes included), deflated.
struct png_segment {
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;  // of the bytes themselves
    size_t bytes = 0;    // how many
};

// The deflate state segments are made with: a window of 8 KiB, as a
// segment's matches never reach beyond its own bytes.
bool png_segment_open(deflater& d);
// Makes `seg` hold `n` bytes at `p`. False when zlib failed.
bool png_segment_make(deflater& d, const uint8_t* p, size_t n, png_segment& seg);
// Appends `n` bytes at `p` to `seg` as they are, in stored blocks.
void png_segment_store(const uint8_t* p, size_t n, png_segment& seg);

// A PNG file being written: an 8-bit RGB picture whose data (rows, each
// after its filter byte) comes as segments and stored bytes, in order.
struct png_stream {
    FILE* file = nullptr;
    std::vector<uint8_t>* idat = nullptr;  // deflated bytes waiting for their chunk
    unsigned long adler = 1;
    bool ok = true;
};
void png_stream_begin(png_stream& s, FILE* file, int width, int height,
                      std::vector<uint8_t>& buffer);
void png_stream_segment(png_stream& s, const uint8_t* deflated, size_t n, uint32_t adler,
                        size_t bytes);
inline void png_stream_segment(png_stream& s, const png_segment& seg) {
    png_stream_segment(s, seg.deflated.data(), seg.deflated.size(), seg.adler, seg.bytes);
}
void png_stream_stored(png_stream& s, const uint8_t* p, size_t n);
// Ends the data and the file's chunks; false when a write failed.
bool png_stream_end(png_stream& s);

// Opens `path`, lets `write` give the picture's data and closes the file.
// False, with errno set where the system said why, when the file could not
// be written whole (it is then removed).
bool png_stream_write(const std::string& path, int width, int height, std::vector<uint8_t>& buffer,
                      const std::function<bool(png_stream&)>& write);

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

// The writer's buffers and deflate state, made with the first picture and
// reused for every one after it.
struct snapshot_png {
    deflater flat;
    std::vector<uint8_t> row;      // the row being written
    std::vector<uint8_t> scratch;  // a flat part with its filter byte
    std::vector<uint8_t> idat;
    png_segment head, tail;  // before x0 (with the filter byte), from x1
};

// Writes an 8-bit RGB picture of `width` x `height`; false as
// png_stream_write.
bool snapshot_png_write(snapshot_png& w, const std::string& path, int width, int height,
                        const snapshot_row_source& rows);

}  // namespace sim
