// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the mixer shows at this moment, copied out of the board for the live
// window and its snapshots.

#include "sim/view/board_face.h"

namespace sim {

// The registers and the pixels of the frame they show, taken together: in
// the size the board keeps it for the window, or at its own.
void read_board_picture(const board_face& face, board_picture& out);
void read_whole_board_picture(const board_face& face, board_picture& out);
// Whether the registers differ (a new picture, a move, a start or stop).
bool same_registers(const board_picture& a, const board_picture& b);

// The picture as a snapshot shows it, composed by the board.
rgb_image compose_board_picture(const board_face& face, const board_picture& p);

}  // namespace sim
