// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Inside the live view: the part that needs SDL (window and sound, on a
// thread of its own) behind a narrow interface, so that a build without
// SDL (FLOAT_LIVE_VIEW=OFF) swaps in a part that has neither.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/models/sample_fifo.h"

namespace sim {

struct virtual_board;
struct live_sdl;

struct live_request {
    bool view = false;
    int width = 960, height = 540;
    bool sound = false;
};

struct live_result {
    live_sdl* sdl = nullptr;  // null when neither part runs
    bool view = false, sound = false;
    std::string view_why, sound_why;  // why a part asked for did not start
};

live_result live_sdl_open(virtual_board& b, const live_request& r);
void live_sdl_stop(live_sdl* s);
void live_sdl_free(live_sdl* s);
void live_sdl_sound(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate);

}  // namespace sim
