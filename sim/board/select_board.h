// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The virtual-board module's entry points (declared in hw/board_module.h):
// the programs' loader calls them once FLOAT_BOARD has chosen `virtual`.
//
// float_virtual_board_start parses the settings, makes the board, hands it
// the seam and starts the run's services: the end of the run by stop time
// or signal, and captures finished when the program exits by itself.

#include "hw/board_module.h"
