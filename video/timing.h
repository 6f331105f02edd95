// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The arithmetic of the three timing lines printed for each shown picture.

#include <cstdint>

// Interval between two readings of get_tick_count, right across a wrap.
constexpr uint32_t tick_interval(int32_t later, int32_t earlier) {
    return static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
}

// Bytes per microsecond (decimal MB/s) of one frame-buffer copy; the
// division is done in single precision, as the figure always has been.
constexpr double h2p_rate(uint32_t bytes, uint32_t elapsed_us) {
    return static_cast<double>(static_cast<float>(bytes) / static_cast<float>(elapsed_us));
}

// Pictures per second for an interval: the interval passes through single
// precision, the division is in double.
constexpr double frame_rate(uint32_t elapsed_us) {
    return 1000000.0 / static_cast<double>(static_cast<float>(elapsed_us));
}
