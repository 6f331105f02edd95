// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The live window, the sound and the recordings need SDL2 and libav*, well
// over a hundred shared libraries and some twenty megabytes of memory. They
// live in a module of their own, virtual-board-live.so beside the virtual
// board, loaded the first time a run asks for one of them, so that a run
// without them costs nothing of it (as QEMU loads its display and audio
// modules). These are the module's entry points.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/capture/record.h"
#include "sim/view/live_parts.h"

namespace sim {

inline constexpr int LIVE_MODULE_ABI = 1;

struct live_module_ops {
    int abi;
    live_result (*sdl_open)(virtual_board& b, const live_request& r);
    void (*sdl_stop)(live_sdl* s);
    void (*sdl_free)(live_sdl* s);
    void (*sdl_sound)(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate);
    recorder* (*rec_open)(const std::string& path, uint32_t fps, bool wait,
                          capture_error_log* errors, std::string* error);
    void (*rec_picture)(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns);
    void (*rec_sound)(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate,
                      int64_t first_ns);
    void (*rec_silence)(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns);
    bool (*rec_close)(recorder* r, std::string* error);
};

}  // namespace sim

// The one symbol the live module exports; inside the module the routines
// keep their own names (live_parts.h, record.h) and stay local to it.
extern "C" const sim::live_module_ops* float_live_module();
