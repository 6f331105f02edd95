// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/fast_run_end.h"

#include <algorithm>
#include <climits>

namespace sim {

namespace {

// Marks the running threads that `w` has seen go idle; the caller holds c.mu.
void mark_idle(board_clock& c, idle_watch& w, int64_t wall_now_ns) {
    bool marked = false;
    for (const auto& t : c.threads) {
        // Let go later, it may still be blocked on its way out of the hold
        // when it is next looked at: the hold is not its quiet.
        if (t->state.load(std::memory_order_acquire) != thread_state::running) {
            thread_held(w, *t, wall_now_ns);
            continue;
        }
        if (t->idle.load(std::memory_order_relaxed) ||
            t->skew_wait.load(std::memory_order_relaxed) || !thread_idle(w, *t, wall_now_ns))
            continue;
        t->idle.store(true, std::memory_order_relaxed);
        // Its next access looks at where it carries on from.
        t->limit_ns.store(INT64_MIN, std::memory_order_relaxed);
        marked = true;
    }
    // The idle thread may have held the others back.
    if (marked && c.skew_waiters > 0) c.skew_cv.notify_all();
}

}  // namespace

bool fast_run_over(board_clock& c, idle_watch& w, int64_t wall_now_ns) {
    if (c.starting.load(std::memory_order_acquire) > 0) return false;
    std::lock_guard lock(c.mu);
    mark_idle(c, w, wall_now_ns);
    bool any = false;
    bool held = false;  // someone reached the stop time or stalled for good
    bool all_done = true;
    for (const auto& t : c.threads) {
        any = true;
        switch (t->state.load(std::memory_order_acquire)) {
            case thread_state::at_stop:
            case thread_state::at_until:
                held = true;
                break;
            case thread_state::exited:
            case thread_state::joining:
                break;
            case thread_state::running:
                if (t->idle.load(std::memory_order_relaxed))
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

events_settled fast_settled(board_clock& c, int64_t late_from_ns) {
    if (c.starting.load(std::memory_order_acquire) > 0) return {INT64_MIN};
    std::lock_guard lock(c.mu);
    if (c.threads.empty()) return {INT64_MIN};
    int64_t running = INT64_MAX;  // the earliest clock of a running thread
    int64_t latest = INT64_MIN;   // the latest clock of any thread
    bool set_aside = false;       // a thread that carries on from the floor
    for (const auto& t : c.threads) {
        const thread_state state = t->state.load(std::memory_order_acquire);
        const int64_t now = t->now_ns.load(std::memory_order_relaxed);
        latest = std::max(latest, now);
        // Held at the stop time or gone: it adds nothing more.
        if (state == thread_state::joining) set_aside = true;
        // Held at a run-until's point, it goes on from its clock later.
        if (state == thread_state::at_until) running = std::min(running, now);
        if (state != thread_state::running) continue;
        if (t->idle.load(std::memory_order_relaxed))
            set_aside = true;
        else
            running = std::min(running, now);
    }
    if (!set_aside) return events_settle(running, late_from_ns);
    // Whatever a thread set aside adds later comes at or after the floor,
    // which never passes a time some thread has reached.
    const events_settled settled = events_settle(std::min(running, latest), late_from_ns);
    c.resume_floor_ns = std::max(c.resume_floor_ns, settled.before_ns);
    return settled;
}

}  // namespace sim
