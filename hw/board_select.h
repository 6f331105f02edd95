// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Chooses the board the program runs on, from FLOAT_BOARD, read once:
//   hw                       the real board (the default on ARM builds)
//   virtual[,key=value,...]  the virtual board (the default elsewhere), a
//                            module loaded at run time
//   help                     lists the choices and settings, exit status 0
// Anything else prints a message on standard error and exits with status 1,
// before any hardware is touched.
//
// The virtual board is found relative to the program, at
// ../lib/<multiarch>/float/virtual-board.so (so the build tree, laid out the
// same way, needs no setting); FLOAT_VIRTUAL_BOARD=PATH names another.

void board_select();
