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

#include <string>

// `inputs`, null-terminated, are the files the program reads: the virtual
// board refuses to run when one of them is one of its captures.
void board_select(const char* const* inputs);

// What FLOAT_BOARD asks for.
enum class board_kind { hw, virt, help, invalid };

struct board_request {
    board_kind kind = board_kind::invalid;
    // virt: what follows "virtual," in the value, which the module parses;
    // null when nothing does.
    const char* settings = nullptr;
    std::string error;  // invalid: why
};

// `value` is FLOAT_BOARD, or null when it is unset; `arm_build` picks the
// default and whether hw may be chosen.
board_request board_request_of(const char* value, bool arm_build);
