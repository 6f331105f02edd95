// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An 8-bit RGB picture: what the virtual board's snapshots, contact sheet
// and recordings are made of, and what the live view is handed composed.

#include <cstdint>
#include <vector>

namespace sim {

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows without gaps, 3 bytes a pixel
};

}  // namespace sim
