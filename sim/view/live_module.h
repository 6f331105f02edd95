// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The live window, the sound and the recordings need SDL2 and libav*, well
// over a hundred shared libraries and some twenty megabytes of memory. They
// live in a module of their own, virtual-board-live.so beside the virtual
// board, loaded the first time a run asks for one of them, so that a run
// without them costs nothing of it (as QEMU loads its display and audio
// modules). These are the module's entry points. The module takes all it
// knows of the board from the face it is handed, and nothing by name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/view/board_face.h"
#include "sim/view/live_parts.h"
#include "sim/view/record.h"

namespace sim {

// Raised whenever these entry points or the face change shape; the sizes
// catch a struct that grew without it.
inline constexpr int LIVE_MODULE_ABI = 5;

struct live_module_ops {
    int abi;
    size_t face_size, picture_size;
    live_result (*sdl_open)(const board_face& face, const live_request& r);
    void (*sdl_stop)(live_sdl* s);
    void (*sdl_free)(live_sdl* s);
    void (*sdl_sound)(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate);
    recorder* (*rec_open)(const board_face& face, std::string* error);
    void (*rec_picture)(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns);
    void (*rec_sound)(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate,
                      int64_t first_ns);
    void (*rec_silence)(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns);
    bool (*rec_close)(recorder* r, std::string* error);
};

// The module, loaded the first time it is asked for (the board's side).
// Null, and `why` set, when it is not there or not of this board.
const live_module_ops* live_module_load(std::string* why);

}  // namespace sim

// The one symbol the live module exports; inside the module the routines
// keep their own names (live_parts.h, record.h) and stay local to it.
extern "C" const sim::live_module_ops* float_live_module();
