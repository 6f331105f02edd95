// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the mixer shows at this moment, copied out of the board for a view:
// the mixer's registers and the frame the reader scans, with the number of
// pictures shown so far.

#include <cstdint>
#include <vector>

#include "sim/capture/png_file.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"

namespace sim {

struct virtual_board;

struct board_picture {
    mixer mix;
    frame_reader fr;
    uint64_t pictures = 0;
    int width = 0, height = 0;    // of layer 2's frame; 0 when nothing is scanned
    std::vector<uint8_t> pixels;  // BGR0, rows without gaps
    frame_view layer2() const { return {width ? pixels.data() : nullptr, width, height}; }
};

// Takes the video side's lock only for the registers; the pixels are copied
// under the memory device's lock, so that an unmap cannot pull them away.
void read_board_picture(virtual_board& b, board_picture& out);
// The two halves: the registers, then the pixels of the frame they select.
void read_board_registers(virtual_board& b, board_picture& out);
void read_board_pixels(virtual_board& b, board_picture& out);
// Whether the registers differ (a new picture, a move, a start or stop).
bool same_registers(const board_picture& a, const board_picture& b);

// The picture as a snapshot shows it.
rgb_image compose_board_picture(const board_picture& p);

}  // namespace sim
