#include "sim/capture/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace sim {

namespace {

struct file_closer {
    void operator()(FILE* f) const { fclose(f); }
};

struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

bool png_write(const std::string& path, const rgb_image& image) {
    std::unique_ptr<FILE, file_closer> file(fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // libpng reports errors by longjmp; nothing with a destructor is made
    // between here and the end of the writes.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, file.get());
    // Snapshots are written while the program runs: favour speed.
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, 0, PNG_FILTER_SUB);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(w.png, image.rgb.data() + size_t(y) * size_t(image.width) * 3);
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace sim
