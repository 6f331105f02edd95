// SPDX-License-Identifier: GPL-2.0-or-later
// A build without SDL (FLOAT_LIVE_VIEW=OFF, the board's cross build): no
// window and no sound; asking for them is refused.

#include "sim/view/live_parts.h"

namespace sim {

live_result live_sdl_open(virtual_board&, const live_request&) {
    live_result r;
    r.view_why = r.sound_why =
        "this build of the virtual board has no live window or sound (built with "
        "FLOAT_LIVE_VIEW=OFF)";
    return r;
}

void live_sdl_stop(live_sdl*) {}
void live_sdl_free(live_sdl*) {}
void live_sdl_sound(live_sdl*, const sample_pair*, size_t, uint32_t) {}

}  // namespace sim
