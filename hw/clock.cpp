// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/clock.h"

#include <time.h>

namespace {
const hw_clock_ops* clock_ops = nullptr;
}

void hw_install_clock(const hw_clock_ops* ops) {
    clock_ops = ops;
}

int64_t hw_now_ns() {
    if (clock_ops) return clock_ops->now_ns(clock_ops->ctx);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
