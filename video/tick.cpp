// SPDX-License-Identifier: GPL-2.0-or-later
#include <time.h>

#include "video/mpeg.h"

int32_t get_tick_count() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Unsigned 32-bit arithmetic: the counter wraps every 2^32 us, and
    // callers only take differences.
    const uint32_t us =
        static_cast<uint32_t>(now.tv_sec) * 1000000u + static_cast<uint32_t>(now.tv_nsec / 1000);
    return static_cast<int32_t>(us);
}
