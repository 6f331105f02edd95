// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The clock that bounds a wait on the hardware (room in the sample FIFO):
// the monotonic clock on the board, the board's own time on the virtual
// board, so that a bounded wait runs out after the same board time in every
// pace and never while the board's time stands still. Timing figures of the
// program's own speed stay on the host's clock (get_tick_count).

#include <cstdint>

struct hw_clock_ops {
    int64_t (*now_ns)(void* ctx);
    void* ctx;
};

void hw_install_clock(const hw_clock_ops* ops);  // null: CLOCK_MONOTONIC
// Nanoseconds on a clock that only moves forward; its origin is unspecified.
int64_t hw_now_ns();
