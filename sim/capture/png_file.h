// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writes 8-bit RGB pictures as PNG files (libpng).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/rgb_image.h"

namespace sim {

// False, with errno set where the system said why, when the file could not
// be written whole.
bool png_write(const std::string& path, const rgb_image& image);

// Fills row `y` (width * 3 bytes) of the picture being written.
using png_row_source = std::function<void(int y, uint8_t* row)>;
// Writes a picture produced a row at a time, in order from the top.
bool png_write_rows(const std::string& path, int width, int height, const png_row_source& rows);

}  // namespace sim
