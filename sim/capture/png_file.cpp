// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/png_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "sim/capture/capture_file.h"

namespace sim {

namespace {

struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// A failure is the caller's to report, once: libpng says nothing itself.
[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Writes the picture into an open file; false when libpng gave up. `row`
// has room for one row.
bool write_picture(FILE* file, int width, int height, const png_row_source& rows, uint8_t* row) {
    png_writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // libpng reports errors by longjmp; nothing with a destructor is made
    // between here and the end of the writes.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, file);
    // Snapshots are written while the program runs: favour speed, within a
    // size that keeps a day's snapshots small. A mixer picture is mostly
    // flat black around one decoded picture. Measured on snapshots of the
    // demo video (1920x1080, a 640x480 test pattern), CPU per file: no
    // filter at levels 1-3 about 10.5 ms and 128-134 KB, the fastest
    // (levels 1-3 are zlib's one fast matcher, alike within the noise;
    // level 1 stays fastest where the layer packs badly); the up filter with
    // run-length matching 97 KB at about 12-13 ms; any other filter costs
    // 2 ms or more (paeth 19 ms, all filters 36 ms) and level 4 and above
    // 19 ms or more. Without a filter libpng keeps zlib's default
    // strategy. The contact sheet is written the same way.
    png_set_compression_level(w.png, 1);
    png_set_compression_buffer_size(w.png, 1 << 16);
    png_set_filter(w.png, 0, PNG_FILTER_NONE);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) {
        rows(y, row);
        png_write_row(w.png, row);
    }
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool png_write(const std::string& path, const rgb_image& image) {
    return png_write_rows(path, image.width, image.height, [&](int y, uint8_t* row) {
        std::copy_n(image.rgb.data() + size_t(y) * size_t(image.width) * 3, size_t(image.width) * 3,
                    row);
    });
}

bool png_write_rows(const std::string& path, int width, int height, const png_row_source& rows) {
    std::vector<uint8_t> row(size_t(width) * 3);
    file_ptr file(fopen(path.c_str(), "wb"));
    if (!file) return false;
    errno = 0;
    bool ok =
        write_picture(file.get(), width, height, rows, row.data()) && file_close_checked(file);
    const int err = errno;
    file.reset();
    // A part of a picture is no picture.
    if (!ok) remove(path.c_str());
    errno = err;
    return ok;
}

}  // namespace sim
