// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/snapshot_png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/capture/capture_file.h"

namespace sim {

namespace {

// Deflated bytes are written out in chunks of about this size.
constexpr size_t kChunk = size_t(1) << 18;

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool write_chunk(FILE* f, const char type[4], const uint8_t* data, size_t n) {
    uint8_t head[8];
    put32(head, uint32_t(n));
    memcpy(head + 4, type, 4);
    // libdeflate's CRC-32 and Adler-32 are the same functions as zlib's,
    // several times faster on the snapshots' stored bytes.
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (n) crc = libdeflate_crc32(crc, data, n);
    uint8_t tail[4];
    put32(tail, crc);
    return fwrite(head, 1, 8, f) == 8 && (n == 0 || fwrite(data, 1, n, f) == n) &&
           fwrite(tail, 1, 4, f) == 4;
}

void flush_full(png_stream& s) {
    if (s.idat->size() < kChunk) return;
    s.ok = s.ok && write_chunk(s.file, "IDAT", s.idat->data(), s.idat->size());
    s.idat->clear();
}

}  // namespace

bool png_segment_open(deflater& d) {
    // Segments are small: zlib's fixed codes spare building and sending a
    // code table for each.
    return deflater_open(d, 1, -13, 4, Z_FIXED);
}

bool png_segment_make(deflater& d, const uint8_t* p, size_t n, png_segment& seg) {
    seg.deflated.clear();
    seg.bytes = n;
    seg.adler = libdeflate_adler32(1, p, n);
    // Left open with a sync flush: byte-aligned, more blocks may follow.
    return n == 0 || deflater_run(d, p, n, true, seg.deflated);
}

void png_stream_begin(png_stream& s, FILE* file, int width, int height,
                      std::vector<uint8_t>& buffer) {
    s.file = file;
    s.idat = &buffer;
    s.adler = 1;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t ihdr[13] = {};
    put32(ihdr, uint32_t(width));
    put32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;  // bits a sample
    ihdr[9] = 2;  // RGB
    s.ok = fwrite(signature, 1, 8, file) == 8 && write_chunk(file, "IHDR", ihdr, sizeof ihdr);
    // A zlib stream: deflate with a 32 KiB window, fastest.
    buffer.reserve(kChunk + 70000);
    buffer.assign({0x78, 0x01});
}

void png_stream_segment(png_stream& s, const uint8_t* deflated, size_t n, uint32_t adler,
                        size_t bytes) {
    if (bytes == 0) return;
    s.idat->insert(s.idat->end(), deflated, deflated + n);
    s.adler = adler32_combine(s.adler, adler, z_off_t(bytes));
    flush_full(s);
}

namespace {

// Stored blocks: a byte-aligned header with the length and its complement.
// Returns how many of the `n` bytes went into the first.
size_t append_stored(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    const size_t len = std::min<size_t>(n, 65535);
    const uint8_t head[5] = {0x00, uint8_t(len), uint8_t(len >> 8), uint8_t(~len),
                             uint8_t(~len >> 8)};
    out.insert(out.end(), head, head + 5);
    out.insert(out.end(), p, p + len);
    return len;
}

}  // namespace

void png_segment_store(const uint8_t* p, size_t n, png_segment& seg) {
    seg.adler = uint32_t(adler32_combine(seg.adler, libdeflate_adler32(1, p, n), z_off_t(n)));
    seg.bytes += n;
    while (n > 0) {
        const size_t len = append_stored(seg.deflated, p, n);
        p += len;
        n -= len;
    }
}

void png_stream_stored(png_stream& s, const uint8_t* p, size_t n) {
    s.adler = libdeflate_adler32(uint32_t(s.adler), p, n);
    while (n > 0) {
        const size_t len = append_stored(*s.idat, p, n);
        p += len;
        n -= len;
        flush_full(s);
    }
}

bool png_stream_end(png_stream& s) {
    // The last block: empty, stored, final; then the data's Adler-32.
    uint8_t end[9] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
    put32(end + 5, uint32_t(s.adler));
    s.idat->insert(s.idat->end(), end, end + 9);
    s.ok = s.ok && write_chunk(s.file, "IDAT", s.idat->data(), s.idat->size()) &&
           write_chunk(s.file, "IEND", nullptr, 0);
    s.idat->clear();
    return s.ok;
}

bool png_stream_write(const std::string& path, int width, int height, std::vector<uint8_t>& buffer,
                      const std::function<bool(png_stream&)>& write) {
    file_ptr file(fopen(path.c_str(), "wb"));
    if (!file) return false;
    errno = 0;
    png_stream s;
    png_stream_begin(s, file.get(), width, height, buffer);
    bool ok = write(s);
    ok = png_stream_end(s) && ok;
    ok = file_close_checked(file) && ok;
    const int err = errno;
    file.reset();
    // A part of a picture is no picture.
    if (!ok) remove(path.c_str());
    errno = err;
    return ok;
}

bool snapshot_png_write(snapshot_png& w, const std::string& path, int width, int height,
                        const snapshot_row_source& rows) {
    if (!png_segment_open(w.flat)) return false;
    const size_t row_bytes = size_t(width) * 3;
    w.row.resize(row_bytes);
    w.scratch.reserve(row_bytes + 1);
    return png_stream_write(path, width, height, w.idat, [&](png_stream& s) {
        bool parts_valid = false;
        int part_x0 = 0, part_x1 = 0;
        for (int y = 0; y < height && s.ok; ++y) {
            uint8_t* row = w.row.data();
            row_shape r = rows(y, row);
            r.x0 = std::clamp(r.x0, 0, width);
            r.x1 = std::clamp(r.x1, r.x0, width);
            if (!r.repeats || !parts_valid || r.x0 != part_x0 || r.x1 != part_x1) {
                // Filter type 0: the bytes as they are.
                w.scratch.assign(1, 0);
                w.scratch.insert(w.scratch.end(), row, row + size_t(r.x0) * 3);
                if (!png_segment_make(w.flat, w.scratch.data(), w.scratch.size(), w.head) ||
                    !png_segment_make(w.flat, row + size_t(r.x1) * 3, row_bytes - size_t(r.x1) * 3,
                                      w.tail))
                    return false;
                parts_valid = true;
                part_x0 = r.x0;
                part_x1 = r.x1;
            }
            png_stream_segment(s, w.head);
            if (r.x1 > r.x0) png_stream_stored(s, row + size_t(r.x0) * 3, size_t(r.x1 - r.x0) * 3);
            png_stream_segment(s, w.tail);
        }
        return s.ok;
    });
}

}  // namespace sim
