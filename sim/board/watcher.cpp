// SPDX-License-Identifier: GPL-2.0-or-later
// The run's watcher: a thread of the board's own that wakes every 10 ms of
// wall time in fast pace (100 ms in real time, sooner for the stop time or a
// run-until's point), or when a signal arrives or a thread stops, keeps the
// captures on disk current and ends the run by signal, window or stop time.

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "sim/board/board_parts.h"
#include "sim/board/fast_run_end.h"

namespace sim {

namespace {

constexpr int64_t kTickNs = 10000000;
constexpr int64_t kRealtimeTickNs = 100000000;

// Fast pace looks often, for the threads gone idle. In real time board time
// is the wall's: what is due (the stop time, the captures' beat once a
// board second) is a known wait away, and a run that plays for hours wakes
// ten times a second rather than a hundred. A run-until's point is looked
// for as often as in fast pace.
int64_t next_look_ns(virtual_board& b) {
    board_clock& c = b.clock;
    if (c.pace != board_pace::realtime || b.until.time_ns.load() != 0) return kTickNs;
    if (c.stop_ns == 0) return kRealtimeTickNs;
    return std::clamp<int64_t>(c.stop_ns - clock_latest(c), kTickNs, kRealtimeTickNs);
}

// On the monotonic clock: a step of the wall clock (NTP, a user setting the
// date) must not stall the beat for as long as the step.
void wait_a_little(virtual_board& b) {
    const int64_t wait = next_look_ns(b);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += wait / 1000000000;
    ts.tv_nsec += wait % 1000000000;
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000;
    }
    while (sem_clockwait(&b.wake, CLOCK_MONOTONIC, &ts) != 0 && errno == EINTR) {
    }
}

// Fast pace: the threads gone idle are marked whether or not the run has a
// stop time. A run-until's point is looked at here too.
bool stop_time_reached(virtual_board& b, fast_end_watch& fast) {
    board_clock& c = b.clock;
    if (c.pace == board_pace::realtime) {
        until_watch(b, false);
        return c.stop_ns != 0 && clock_latest(c) >= c.stop_ns;
    }
    const bool over = fast_run_ended(c, fast, b.capturing.load() > 0, monotonic_ns());
    // Every thread at a run-until's point: the run pauses there instead.
    if (until_watch(b, over)) return false;
    return over && c.stop_ns != 0;
}

void watch(virtual_board* b) {
    fast_end_watch fast;
    for (;;) {
        wait_a_little(*b);
        if (b->finishing.load()) return;
        if (b->signal_number.load() != 0) end_process(*b, run_end::signal);
        board_beat(*b);
        if (b->window_closed.load()) end_process(*b, run_end::window);
        if (b->control_stopped.load()) end_process(*b, run_end::control);
        if (stop_time_reached(*b, fast)) end_process(*b, run_end::stop);
    }
}

}  // namespace

void watcher_start(virtual_board& b) {
    std::thread(watch, &b).detach();
}

}  // namespace sim
