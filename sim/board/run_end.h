// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// When a fast-paced run with a stop time is over: every thread that touches
// the board has reached the stop time, has ended, waits in pthread_join, or
// has not touched the board for a second of wall time while blocked (it
// produces nothing more, so ending the run then loses nothing and keeps runs
// identical).

#include <cstdint>
#include <vector>

#include "sim/models/clock.h"

namespace sim {

inline constexpr int64_t IDLE_WALL_NS = 1000000000;

struct idle_watch {
    struct seen {
        const thread_clock* clock;
        uint64_t touches;
        int64_t since_wall_ns;
    };
    std::vector<seen> threads;
};

bool fast_run_over(board_clock& c, idle_watch& w, int64_t wall_now_ns);

// Whether thread `tid` of this process is blocked (sleeping or stopped), as
// opposed to running or waiting for a core; a thread that is gone is.
bool thread_blocked(int tid);

}  // namespace sim
