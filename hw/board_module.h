// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a program and the virtual-board module it loads agree on: the
// module's entry points, looked up by name, and the version of this
// agreement. The module calls back into the program's hw/ seam, which the
// programs export for it (hw/seam.dynlist).

#include <cstdio>

// Raised whenever the seam or these entry points change shape.
inline constexpr int kBoardModuleAbi = 3;

extern "C" {
// The module's kBoardModuleAbi when it was built.
[[gnu::visibility("default")]] extern const int float_virtual_board_abi;
// Starts the virtual board with its settings, what follows "virtual," in
// FLOAT_BOARD (null when nothing does), and hands it the seam. `inputs`,
// null-terminated, are the files the program will read, which the board
// must not write over. On a bad setting or input prints one line and
// returns 1.
[[gnu::visibility("default")]] int float_virtual_board_start(const char* settings,
                                                             const char* const* inputs);
// One line for each setting and fault of the virtual board.
[[gnu::visibility("default")]] void float_virtual_board_help(FILE* out);
}

inline constexpr const char* kBoardModuleAbiSymbol = "float_virtual_board_abi";
inline constexpr const char* kBoardModuleStartSymbol = "float_virtual_board_start";
inline constexpr const char* kBoardModuleHelpSymbol = "float_virtual_board_help";
