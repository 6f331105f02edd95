// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/snapshot_png.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

void append32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    out.insert(out.end(), b, b + 4);
}

bool write_chunk(FILE* f, const char type[4], const uint8_t* data, size_t n) {
    uint8_t head[8];
    put32(head, uint32_t(n));
    memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (n) crc = crc32(crc, data, uInt(n));
    uint8_t tail[4];
    put32(tail, uint32_t(crc));
    return fwrite(head, 1, 8, f) == 8 && (n == 0 || fwrite(data, 1, n, f) == n) &&
           fwrite(tail, 1, 4, f) == 4;
}

// Deflates a flat part as a stream of its own, left open and byte-aligned,
// so that its bytes may stand anywhere among the picture's blocks.
bool make_flat(deflater& d, const uint8_t* p, size_t n, flat_part& part) {
    part.deflated.clear();
    part.bytes = n;
    part.adler = uint32_t(adler32(1, p, uInt(n)));
    return n == 0 || deflater_run(d, p, n, true, part.deflated);
}

// Stored blocks: a byte-aligned header with the length and its complement.
void append_stored(std::vector<uint8_t>& out, const uint8_t* p, size_t n) {
    while (n > 0) {
        const size_t len = std::min<size_t>(n, 65535);
        const uint8_t head[5] = {0x00, uint8_t(len), uint8_t(len >> 8), uint8_t(~len),
                                 uint8_t(~len >> 8)};
        out.insert(out.end(), head, head + 5);
        out.insert(out.end(), p, p + len);
        p += len;
        n -= len;
    }
}

bool write_picture(snapshot_png& w, FILE* f, int width, int height,
                   const snapshot_row_source& rows) {
    // Windows of 8 KiB (a row and a bit) are enough: a flat part's matches
    // never reach beyond its own bytes.
    if (!deflater_open(w.flat, 1, -13, 4)) return false;
    const size_t row_bytes = size_t(width) * 3;
    w.row.resize(row_bytes);
    w.scratch.reserve(row_bytes + 1);
    w.idat.reserve(kChunk + row_bytes * 2 + 64);

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t ihdr[13] = {};
    put32(ihdr, uint32_t(width));
    put32(ihdr + 4, uint32_t(height));
    ihdr[8] = 8;  // bits a sample
    ihdr[9] = 2;  // RGB
    if (fwrite(signature, 1, 8, f) != 8 || !write_chunk(f, "IHDR", ihdr, sizeof ihdr)) return false;

    // A zlib stream: deflate with a 32 KiB window, fastest.
    w.idat.assign({0x78, 0x01});
    uLong adler = 1;
    bool parts_valid = false;
    int part_x0 = 0, part_x1 = 0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = w.row.data();
        row_shape s = rows(y, row);
        s.x0 = std::clamp(s.x0, 0, width);
        s.x1 = std::clamp(s.x1, s.x0, width);
        if (!s.repeats || !parts_valid || s.x0 != part_x0 || s.x1 != part_x1) {
            // Filter type 0: the bytes as they are.
            w.scratch.assign(1, 0);
            w.scratch.insert(w.scratch.end(), row, row + size_t(s.x0) * 3);
            if (!make_flat(w.flat, w.scratch.data(), w.scratch.size(), w.head) ||
                !make_flat(w.flat, row + size_t(s.x1) * 3, row_bytes - size_t(s.x1) * 3, w.tail))
                return false;
            parts_valid = true;
            part_x0 = s.x0;
            part_x1 = s.x1;
        }
        w.idat.insert(w.idat.end(), w.head.deflated.begin(), w.head.deflated.end());
        adler = adler32_combine(adler, w.head.adler, z_off_t(w.head.bytes));
        if (s.x1 > s.x0) {
            const uint8_t* p = row + size_t(s.x0) * 3;
            const size_t n = size_t(s.x1 - s.x0) * 3;
            append_stored(w.idat, p, n);
            adler = adler32(adler, p, uInt(n));
        }
        if (w.tail.bytes) {
            w.idat.insert(w.idat.end(), w.tail.deflated.begin(), w.tail.deflated.end());
            adler = adler32_combine(adler, w.tail.adler, z_off_t(w.tail.bytes));
        }
        if (w.idat.size() >= kChunk) {
            if (!write_chunk(f, "IDAT", w.idat.data(), w.idat.size())) return false;
            w.idat.clear();
        }
    }
    // The last block: empty, stored, final.
    w.idat.insert(w.idat.end(), {0x01, 0x00, 0x00, 0xFF, 0xFF});
    append32(w.idat, uint32_t(adler));
    const bool ok =
        write_chunk(f, "IDAT", w.idat.data(), w.idat.size()) && write_chunk(f, "IEND", nullptr, 0);
    w.idat.clear();
    return ok;
}

}  // namespace

bool snapshot_png_write(snapshot_png& w, const std::string& path, int width, int height,
                        const snapshot_row_source& rows) {
    file_ptr file(fopen(path.c_str(), "wb"));
    if (!file) return false;
    errno = 0;
    const bool ok = write_picture(w, file.get(), width, height, rows) && file_close_checked(file);
    const int err = errno;
    file.reset();
    // A part of a picture is no picture.
    if (!ok) remove(path.c_str());
    errno = err;
    return ok;
}

}  // namespace sim
