// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/fast_run_end.h"

#include <algorithm>
#include <climits>

namespace sim {

bool fast_run_over(board_clock& c, idle_watch& w, int64_t wall_now_ns) {
    if (c.starting.load(std::memory_order_acquire) > 0) return false;
    std::lock_guard lock(c.mu);
    bool any = false;
    bool held = false;  // someone reached the stop time or stalled for good
    bool all_done = true;
    for (const auto& t : c.threads) {
        any = true;
        switch (t->state.load(std::memory_order_acquire)) {
            case thread_state::at_stop:
                held = true;
                break;
            case thread_state::exited:
            case thread_state::joining:
                break;
            case thread_state::running:
                if (thread_idle(w, *t, wall_now_ns))
                    held = true;
                else
                    all_done = false;
                break;
        }
    }
    return any && all_done && held;
}

bool fast_run_ended(board_clock& c, fast_end_watch& w, bool busy, int64_t wall_now_ns) {
    // Threads held by a pause or at work inside the board are not idle:
    // their watch starts afresh.
    const uint64_t pauses = c.pause.count.load();
    if (clock_paused(c) || pauses != w.pauses || busy) {
        w.pauses = pauses;
        w.idle.threads.clear();
        return false;
    }
    return fast_run_over(c, w.idle, wall_now_ns);
}

int64_t fast_settled_ns(board_clock& c, int64_t bound) {
    if (c.starting.load(std::memory_order_acquire) > 0) return INT64_MIN;
    std::lock_guard lock(c.mu);
    if (c.threads.empty()) return INT64_MIN;
    int64_t running = INT64_MAX;  // the earliest clock of a running thread
    int64_t latest = INT64_MIN;   // the latest clock of any thread
    bool joining = false;
    for (const auto& t : c.threads) {
        const thread_state state = t->state.load(std::memory_order_acquire);
        const int64_t now = t->now_ns.load(std::memory_order_relaxed);
        latest = std::max(latest, now);
        // Held at the stop time or gone: it adds nothing more. A thread in
        // pthread_join carries on from at least the join floor afterwards.
        if (state == thread_state::joining) joining = true;
        if (state == thread_state::running) running = std::min(running, now);
    }
    if (!joining) return std::min(bound, running);
    // Whatever a joining thread adds later comes at or after the floor,
    // which never passes a time some thread has reached.
    const int64_t settled = std::min({bound, running, latest});
    c.join_floor_ns = std::max(c.join_floor_ns, settled);
    return settled;
}

}  // namespace sim
