// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A line that would come again on every pass of a stream that shows nothing
// (a refused sequence, a file that is no video stream): printed the first
// time, then at most once a minute.

#include <cstdint>

inline constexpr uint64_t REPEAT_GATE_US = 60000000;

struct repeat_gate {
    bool shown = false;
    uint64_t at_us = 0;  // when it was last let through
};

// True when the line is to be printed at `now_us`; remembers that it was.
constexpr bool repeat_gate_open(repeat_gate& g, uint64_t now_us) {
    if (g.shown && now_us - g.at_us < REPEAT_GATE_US) return false;
    g.shown = true;
    g.at_us = now_us;
    return true;
}
