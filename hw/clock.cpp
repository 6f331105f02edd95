// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/clock.h"

#include <time.h>

namespace {

const hw_clock_ops* clock_ops = nullptr;

// Out of line: its timespec on the stack would give every look at an
// installed clock (once a sample pair on the virtual board) a frame and a
// stack guard of its own.
[[gnu::noinline]] int64_t monotonic_now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void hw_install_clock(const hw_clock_ops* ops) {
    clock_ops = ops;
}

int64_t hw_now_ns() {
    if (clock_ops) return clock_ops->now_ns(clock_ops->ctx);
    return monotonic_now_ns();
}
