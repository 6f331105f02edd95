// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Threads that stopped touching the board. A thread is idle once it has made
// no register access or pause for a second of wall time while it is blocked
// (sleeping or stopped): it produces nothing more until something outside
// board time wakes it. A thread that merely waits for a core on a loaded
// machine is not idle, however long it waits.

#include <cstdint>
#include <vector>

#include "sim/models/clock.h"

namespace sim {

inline constexpr int64_t IDLE_WALL_NS = 1000000000;

// What a watcher has seen of each thread's touches, and since when.
struct idle_watch {
    struct seen {
        const thread_clock* clock;
        uint64_t touches;
        int64_t since_wall_ns;
    };
    std::vector<seen> threads;
};

// Whether `t` has been idle at wall time `wall_now_ns`, as `w` has watched it.
bool thread_idle(idle_watch& w, const thread_clock& t, int64_t wall_now_ns);
// `t` is not running (held at a run-until's point, in pthread_join): it is
// quiet because it is held, so its watch starts afresh from `wall_now_ns`.
void thread_held(idle_watch& w, const thread_clock& t, int64_t wall_now_ns);

// Whether thread `tid` of this process is blocked (sleeping or stopped), as
// opposed to running or waiting for a core; a thread that is gone is.
bool thread_blocked(int tid);

}  // namespace sim
