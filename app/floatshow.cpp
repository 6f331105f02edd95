// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main.h"
#include "app/program_options.h"
#include "hw/board_select.h"

namespace {

constexpr const char* kUsage =
    "usage: floatshow [VIDEO]\n"
    "Shows VIDEO (MPEG-1/2 video, default v1_640x480.m2v) looped for ever in a window\n"
    "that glides across the board's video output, and plays Angle.mp3 once.\n"
    "File names are relative to the working directory.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "FLOAT_BOARD chooses the board: hw or virtual[,key=value...];\n"
    "FLOAT_BOARD=help lists the choices and the virtual board's settings.\n"
    "See floatshow(1) and float-virtual-board(7).\n";

}  // namespace

int main(int argc, char** argv) {
    // program_options returns 0 once it has printed and -1 otherwise, so --help and --version end
    // the run before a board is selected or a register is touched.
    if (const int rc = program_options(argc, argv, "floatshow", kUsage); rc >= 0) return rc;
    // The names follow the rule start_up uses: "floatshow a.m2v" yields a.m2v, Angle.mp3 and the
    // closing null.
    board_select(floatshow_files(argc, argv).names);
    return floatshow_main(argc, argv);
}
