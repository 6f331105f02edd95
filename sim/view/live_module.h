// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The live window and the sound need SDL2, the recordings libav*: well over
// a hundred shared libraries and some twenty megabytes of memory, libav*
// alone some fifty milliseconds of a core to load. Each lives in a module
// of its own beside the virtual board, virtual-board-live.so (window and
// sound) and virtual-board-record.so (recordings), loaded the first time a
// run asks for one of its parts, so that a run without them costs nothing
// of them (as QEMU loads its display and audio modules). These are the
// modules' entry points. A module takes all it knows of the board from the
// face it is handed, and nothing by name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/view/board_face.h"
#include "sim/view/live_parts.h"
#include "sim/view/record.h"

namespace sim {

// Raised whenever these entry points or the face change shape; the sizes
// catch a struct that grew without it.
inline constexpr int LIVE_MODULE_ABI = 9;

// What both modules' tables begin with, checked as a module is loaded.
struct module_stamp {
    int abi = LIVE_MODULE_ABI;
    size_t face_size = sizeof(board_face), picture_size = sizeof(board_picture);
};

struct live_module_ops {
    module_stamp stamp;
    live_result (*sdl_open)(const board_face& face, const live_request& r);
    void (*sdl_stop)(live_sdl* s);
    void (*sdl_free)(live_sdl* s);
    void (*sdl_sound)(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate);
};

struct record_module_ops {
    module_stamp stamp;
    recorder* (*rec_open)(const board_face& face, std::string* error);
    void (*rec_picture)(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns);
    void (*rec_sound)(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate,
                      int64_t first_ns);
    void (*rec_silence)(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns);
    bool (*rec_close)(recorder* r, std::string* error);
};

// A module, loaded the first time it is asked for (the board's side).
// Null, and `why` set, when it is not there or not of this board.
const live_module_ops* live_module_load(std::string* why);
const record_module_ops* record_module_load(std::string* why);

}  // namespace sim

// The one symbol each module exports; inside a module the routines keep
// their own names (live_parts.h, record.h) and stay local to it.
extern "C" const sim::live_module_ops* float_live_module();
extern "C" const sim::record_module_ops* float_record_module();
