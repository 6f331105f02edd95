// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Inside the live view: the part that needs SDL (window and sound, on a
// thread of its own), in the live module.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/models/effects.h"
#include "sim/view/board_face.h"

namespace sim {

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

live_result live_sdl_open(const board_face& face, const live_request& r);
void live_sdl_stop(live_sdl* s);
void live_sdl_free(live_sdl* s);
void live_sdl_sound(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate);

}  // namespace sim
