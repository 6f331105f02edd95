// SPDX-License-Identifier: GPL-2.0-or-later
// The wait after a pass that showed nothing.

#include <algorithm>

#include "hw/pause.h"
#include "video/mpeg.h"

void mpg_wait_if_idle(const mpeg_pass& pass) {
    if (pass.shown > 0) return;
    // A damaged header can announce any period: keep the wait between a
    // millisecond and a second.
    const unsigned period =
        std::clamp(pass.period_us != 0 ? pass.period_us : MPEG_IDLE_PERIOD_US, 1000u, 1000000u);
    hw_usleep(period);
}
