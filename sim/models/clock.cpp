// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/clock.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace sim {

namespace {

std::atomic<uint64_t> next_generation{1};
// The board whose clocks are alive; a thread ending after its board was taken
// down (in tests) must not touch them.
std::atomic<board_clock*> live_board{nullptr};

// The thread's clock on the current board; re-registered when a new board
// replaces the one it was made for (tests build several boards in turn).
struct clock_slot {
    thread_clock* clock = nullptr;
    uint64_t generation = 0;
    board_clock* board = nullptr;
    bool inherited = false;
    int64_t inherited_ns = 0;
    ~clock_slot() {
        board_clock* live = live_board.load(std::memory_order_acquire);
        if (clock && live == board && live->generation == generation) {
            clock->state.store(thread_state::exited, std::memory_order_release);
            if (board && board->wake) sem_post(board->wake);
        }
    }
};
thread_local clock_slot slot;

thread_clock& register_self(board_clock& c) {
    auto t = std::make_unique<thread_clock>();
    t->now_ns.store(slot.inherited ? slot.inherited_ns : 0, std::memory_order_relaxed);
    if (c.pace == board_pace::realtime) {
        t->due_ns.store(clock_realtime_now(c), std::memory_order_relaxed);
        t->check_ns = t->due_ns.load(std::memory_order_relaxed) + REALTIME_CHECK_NS;
    }
    t->tid = int(gettid());
    thread_clock* raw = t.get();
    {
        std::lock_guard lock(c.mu);
        c.threads.push_back(std::move(t));
    }
    slot.clock = raw;
    slot.generation = c.generation;
    slot.board = &c;
    clock_self_last = {raw, c.generation};
    return *raw;
}

// Realtime pace: sleeps until board time reaches `board_ns`; a pause on
// the way holds the sleeper until board time goes on again.
void sleep_until_board(board_clock& c, int64_t board_ns) {
    for (;;) {
        pause_hold(c.pause);
        const int64_t wall_ns =
            c.wall_origin_ns + c.pause.wall_ns.load(std::memory_order_acquire) + board_ns;
        timespec ts{time_t(wall_ns / 1000000000), long(wall_ns % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        if (!pause_on(c.pause) && clock_realtime_now(c) >= board_ns) return;
    }
}

void advance(thread_clock& t, int64_t by) {
    t.now_ns.store(t.now_ns.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

void touch(thread_clock& t) {
    t.touches.store(t.touches.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void clock_init(board_clock& c, const clock_config& s, sem_t* wake) {
    c.pace = s.pace;
    c.bus_ns = s.bus_ns;
    c.stop_ns = s.stop_s > 0 ? std::max<int64_t>(1, int64_t(s.stop_s * 1e9 + 0.5)) : 0;
    c.hold_ns = c.stop_ns != 0 ? c.stop_ns : INT64_MAX;
    c.skew_ns = FAST_SKEW_NS;
    c.resume_floor_ns = INT64_MIN;
    c.until_ns = INT64_MAX;
    c.picture_ns = 1000000000 / s.fps;
    c.wall_origin_ns = monotonic_ns();
    c.generation = next_generation.fetch_add(1);
    c.wake = wake;
    c.starting.store(0, std::memory_order_relaxed);
    c.over.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(c.mu);
        c.threads.clear();
    }
    live_board.store(&c, std::memory_order_release);
}

void clock_release(board_clock& c) {
    board_clock* expected = &c;
    live_board.compare_exchange_strong(expected, nullptr);
}

thread_clock& clock_self_lookup(board_clock& c) {
    if (slot.clock && slot.generation == c.generation) {
        clock_self_last = {slot.clock, slot.generation};
        return *slot.clock;
    }
    return register_self(c);
}

int64_t clock_latest(board_clock& c) {
    if (c.pace == board_pace::realtime) return clock_realtime_now(c);
    int64_t latest = 0;
    std::lock_guard lock(c.mu);
    for (const auto& t : c.threads)
        latest = std::max(latest, t->now_ns.load(std::memory_order_relaxed));
    return latest;
}

namespace {

// The earliest clock of a thread that runs and is not idle; the caller holds
// c.mu.
int64_t slowest_running(const board_clock& c) {
    int64_t slowest = INT64_MAX;
    for (const auto& t : c.threads)
        if (t->state.load(std::memory_order_acquire) == thread_state::running &&
            !t->idle.load(std::memory_order_relaxed))
            slowest = std::min(slowest, t->now_ns.load(std::memory_order_relaxed));
    return slowest;
}

int64_t plus(int64_t a, int64_t b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

}  // namespace

void clock_slow(board_clock& c, thread_clock& t) {
    for (;;) {
        pause_hold(c.pause);
        clock_hold_if_over(c);
        std::unique_lock lock(c.mu);
        if (t.idle.load(std::memory_order_relaxed)) {
            t.now_ns.store(std::max(t.now_ns.load(std::memory_order_relaxed), c.resume_floor_ns),
                           std::memory_order_relaxed);
            t.idle.store(false, std::memory_order_relaxed);
        }
        const int64_t now = t.now_ns.load(std::memory_order_relaxed);
        if (now >= c.hold_ns) {
            lock.unlock();
            clock_hold_at_stop(c, t);
        }
        if (now >= c.until_ns) {
            t.state.store(thread_state::at_until, std::memory_order_release);
            if (c.wake) sem_post(c.wake);
            // clock_set_until makes it running again as it lets it go.
            c.until_cv.wait(lock, [&] { return now < c.until_ns; });
            continue;
        }
        if (pause_on(c.pause)) continue;
        // Past the bound, the thread waits until the slowest has come far
        // enough to leave it a quarter of the bound's room, so that it does
        // not come back at once.
        const int64_t bound = plus(slowest_running(c), c.skew_ns);
        if (plus(now, t.skew_wait.load(std::memory_order_relaxed) ? c.skew_ns / 4 : 0) < bound) {
            t.skew_wait.store(false, std::memory_order_relaxed);
            t.limit_ns.store(std::min({c.hold_ns, c.until_ns, bound}), std::memory_order_relaxed);
            if (c.skew_waiters > 0) c.skew_cv.notify_all();
            return;
        }
        // Woken by a thread that moved its own limit on, or after a
        // moment: the slowest may have gone idle or ended meanwhile.
        t.skew_wait.store(true, std::memory_order_relaxed);
        c.skew_waiters++;
        c.skew_cv.wait_for(lock, std::chrono::milliseconds(1));
        c.skew_waiters--;
    }
}

void clock_hold_at_stop(board_clock& c, thread_clock& t) {
    t.state.store(thread_state::at_stop, std::memory_order_release);
    if (c.wake) sem_post(c.wake);
    clock_hold_forever();
}

void clock_realtime_check(board_clock& c, thread_clock& t) {
    pause_hold(c.pause);
    const int64_t wall = clock_realtime_now(c);
    int64_t due = t.due_ns.load(std::memory_order_relaxed);
    if (wall - due > REALTIME_LAG_NS) due = wall - REALTIME_LAG_NS;
    if (wall - due > t.lag_most_ns.load(std::memory_order_relaxed))
        t.lag_most_ns.store(wall - due, std::memory_order_relaxed);
    if (due - wall > REALTIME_AHEAD_NS) sleep_until_board(c, due);
    t.due_ns.store(due, std::memory_order_relaxed);
    t.check_ns = due + REALTIME_CHECK_NS;
}

int64_t clock_lag(const board_clock& c, const thread_clock& t) {
    if (c.pace == board_pace::fast) return 0;
    const int64_t lag = clock_realtime_now(c) - t.due_ns.load(std::memory_order_relaxed);
    return std::clamp<int64_t>(lag, 0, REALTIME_LAG_NS);
}

void clock_pause(board_clock& c, thread_clock& t, unsigned usec) {
    pause_hold(c.pause);
    touch(t);
    t.last_pause_ns = clock_now(c, t);
    if (c.pace == board_pace::fast) {
        if (t.now_ns.load(std::memory_order_relaxed) >= t.limit_ns.load(std::memory_order_relaxed))
            clock_slow(c, t);
        advance(t, int64_t(usec) * 1000);
        return;
    }
    // A thread behind wall time makes up for it in the pause.
    clock_realtime_check(c, t);
    const int64_t until = clock_now(c, t) + int64_t(usec) * 1000;
    sleep_until_board(c, until);
    t.due_ns.store(until, std::memory_order_relaxed);
    t.check_ns = until + REALTIME_CHECK_NS;
}

int64_t clock_picture(board_clock& c, thread_clock& t) {
    pause_hold(c.pause);
    // In real time the picture slots follow wall time, however long the
    // thread took over the picture.
    if (c.pace == board_pace::realtime && clock_realtime_now(c) > clock_now(c, t))
        t.due_ns.store(clock_realtime_now(c), std::memory_order_relaxed);
    const int64_t now = clock_now(c, t);
    const int64_t slot_ns =
        t.last_picture_ns == INT64_MIN ? now : std::max(now, t.last_picture_ns + c.picture_ns);
    t.last_picture_ns = slot_ns;
    if (c.pace == board_pace::fast) {
        t.now_ns.store(slot_ns, std::memory_order_relaxed);
        if (slot_ns >= t.limit_ns.load(std::memory_order_relaxed)) clock_slow(c, t);
    } else {
        if (slot_ns > now) sleep_until_board(c, slot_ns);
        t.due_ns.store(slot_ns, std::memory_order_relaxed);
        t.check_ns = slot_ns + REALTIME_CHECK_NS;
    }
    return slot_ns;
}

int64_t clock_creator_time(board_clock& c) {
    return clock_now(c, clock_self(c));
}

void clock_inherit(int64_t start_ns) {
    slot.inherited = true;
    slot.inherited_ns = start_ns;
}

void clock_set_joining(board_clock& c, bool joining) {
    thread_clock& t = clock_self(c);
    if (!joining && c.pace == board_pace::fast) {
        std::lock_guard lock(c.mu);
        t.now_ns.store(std::max(t.now_ns.load(std::memory_order_relaxed), c.resume_floor_ns),
                       std::memory_order_relaxed);
        t.state.store(thread_state::running, std::memory_order_release);
        return;
    }
    t.state.store(joining ? thread_state::joining : thread_state::running,
                  std::memory_order_release);
    if (joining && c.wake) sem_post(c.wake);
}

void clock_set_paused(board_clock& c, bool paused) {
    const int64_t wall = monotonic_ns();
    const int64_t board = wall - c.wall_origin_ns - c.pause.wall_ns.load();
    pause_set(c.pause, paused, wall, board);
    if (!paused) return;
    // Every thread's next access looks at the pause, whichever way it goes.
    std::lock_guard lock(c.mu);
    for (const auto& t : c.threads) t->limit_ns.store(INT64_MIN, std::memory_order_relaxed);
}

void clock_set_until(board_clock& c, int64_t until_ns) {
    std::lock_guard lock(c.mu);
    c.until_ns = until_ns;
    for (const auto& t : c.threads) {
        t->limit_ns.store(INT64_MIN, std::memory_order_relaxed);
        // A thread let go runs from now on, not from when it is back on a
        // core: the watcher, which counts one at the point as held, would
        // otherwise find every thread held meanwhile and end the run there.
        if (t->state.load(std::memory_order_relaxed) == thread_state::at_until &&
            t->now_ns.load(std::memory_order_relaxed) < until_ns)
            t->state.store(thread_state::running, std::memory_order_release);
    }
    c.until_cv.notify_all();
}

void clock_hold_forever() {
    for (;;) pause();
}

void clock_hold_all(board_clock& c) {
    c.over.store(true, std::memory_order_release);
    std::lock_guard lock(c.mu);
    for (const auto& t : c.threads) t->limit_ns.store(INT64_MIN, std::memory_order_relaxed);
}

}  // namespace sim
