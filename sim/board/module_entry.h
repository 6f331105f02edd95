// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The virtual-board module's entry points (declared in hw/board_module.h):
// the programs' loader calls them once FLOAT_BOARD has chosen `virtual`.
//
// float_virtual_board_start parses the settings, makes the board, hands it
// the seam and starts the run's watcher (watcher.cpp) and the process's
// ending by signal or exit (process_end.cpp).

#include "hw/board_module.h"
