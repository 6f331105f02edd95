// SPDX-License-Identifier: GPL-2.0-or-later
// The run's watcher: a thread of the board's own that wakes every 10 ms of
// wall time, or when a signal arrives or a thread stops, keeps the captures
// on disk current and ends the run by signal, window or stop time.

#include <time.h>

#include <cerrno>
#include <thread>

#include "sim/board/board_parts.h"
#include "sim/board/fast_run_end.h"

namespace sim {

namespace {

// On the monotonic clock: a step of the wall clock (NTP, a user setting the
// date) must not stall the beat for as long as the step.
void wait_a_little(virtual_board& b) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_nsec += 10 * 1000000;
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
