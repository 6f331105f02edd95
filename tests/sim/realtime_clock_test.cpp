// SPDX-License-Identifier: GPL-2.0-or-later
// Real-time pacing: what a thread does costs it board time as in fast pace,
// and the thread pays for it asleep rather than spinning.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "sim/models/clock.h"

using namespace sim;

namespace {

// Slow enough a bus that the host gets ahead of it even under an emulator,
// sanitizers or a loaded machine.
constexpr uint32_t kBusNs = 100000;

// Voluntary context switches of the calling thread: it went to sleep.
long sleeps_so_far() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// Involuntary ones: the host took its core away.
long held_off_so_far() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nivcsw;
}

struct realtime_board {
    board_clock c;
    explicit realtime_board(uint32_t bus_ns = kBusNs) {
        clock_init(c, {board_pace::realtime, bus_ns, 0, 25}, nullptr);
    }
    ~realtime_board() { clock_release(c); }
};

}  // namespace

TEST(RealtimeClock, PollsCostBusTimeAndTheThreadSleepsItOff) {
    // Reads of a word whose answer never changes (the I2C master stuck
    // busy), on a bus so slow that a poll begun near wall time puts the
    // thread well ahead of it: 5 ms of board time a poll, to be slept off.
    // A loaded host may hold the thread off its core (wall time then goes
    // on without it) or wake it late (it begins behind): such a poll need
    // not sleep, and is not counted.
    constexpr uint32_t kSlowBusNs = 5000000;
    // Room for the host's delays between a poll's start and its look at
    // wall time, short of being held off (which is counted apart).
    constexpr int64_t kRoomNs = 2000000;
    constexpr int kCounted = 8;
    realtime_board b(kSlowBusNs);
    thread_clock& t = clock_self(b.c);
    const int64_t start = clock_now(b.c, t);
    int64_t most_ahead = 0;
    int polls = 0, counted = 0;
    for (; polls < 400 && counted < kCounted; ++polls) {
        const long slept = sleeps_so_far(), held_off = held_off_so_far();
        const int64_t board = clock_now(b.c, t);
        const int64_t ahead = board - clock_realtime_now(b.c);
        clock_access(b.c, t, true);
        clock_wait_until(b.c, t, INT64_MAX);
        most_ahead = std::max(most_ahead, clock_now(b.c, t) - clock_realtime_now(b.c));
        if (ahead + kSlowBusNs - kRoomNs <= REALTIME_AHEAD_NS || held_off_so_far() != held_off)
            continue;
        ++counted;
        EXPECT_GT(sleeps_so_far(), slept)
            << "poll " << polls << " began " << ahead << " ns ahead and passed its time awake";
    }
    EXPECT_EQ(counted, kCounted) << "too few polls of " << polls << " ran undisturbed";
    EXPECT_GE(clock_now(b.c, t) - start, int64_t(polls) * kSlowBusNs);
    EXPECT_LE(most_ahead, REALTIME_AHEAD_NS + REALTIME_CHECK_NS + kSlowBusNs)
        << "the thread sleeps once it is ahead";
}

TEST(RealtimeClock, AWaitForAKnownMomentTakesTheThreadThereAndItsNextAccessSleeps) {
    realtime_board b;
    thread_clock& t = clock_self(b.c);
    const int64_t until = clock_now(b.c, t) + 50000000;
    clock_wait_until(b.c, t, until);
    EXPECT_GE(clock_now(b.c, t), until) << "the poll after the wait sees the moment it waited for";
    const long slept = sleeps_so_far();
    clock_access(b.c, t, true);
    EXPECT_GE(clock_realtime_now(b.c), until) << "wall time caught up with the thread";
    EXPECT_GE(sleeps_so_far() - slept, 1);
    // A condition that never ends moves nothing but the access's cost.
    const int64_t before = clock_now(b.c, t);
    clock_wait_until(b.c, t, INT64_MAX);
    EXPECT_LT(clock_now(b.c, t) - before, REALTIME_AHEAD_NS);
}

TEST(RealtimeClock, AWaitInThePastChangesNothing) {
    realtime_board b;
    thread_clock& t = clock_self(b.c);
    clock_access(b.c, t, true);
    const int64_t now = clock_now(b.c, t);
    clock_wait_until(b.c, t, now - 1000000);
    EXPECT_LT(clock_now(b.c, t) - now, REALTIME_AHEAD_NS);
    EXPECT_GE(clock_now(b.c, t), now) << "board time never goes back";
}

TEST(RealtimeClock, AThreadHeldOffItsCoreFallsBehindByTheBoundAtMost) {
    realtime_board b;
    thread_clock& t = clock_self(b.c);
    // Held off for longer than the bound: its time jumps to the bound.
    usleep(useconds_t((REALTIME_LAG_NS + 20000000) / 1000));
    clock_realtime_check(b.c, t);
    EXPECT_EQ(t.lag_most_ns.load(), REALTIME_LAG_NS);
    EXPECT_GE(clock_realtime_now(b.c) - clock_now(b.c, t), REALTIME_LAG_NS);
    EXPECT_GT(clock_lag(b.c, t), 0);
    EXPECT_LE(clock_lag(b.c, t), REALTIME_LAG_NS);
    // Behind, it catches up by its own work, without sleeping: its polls
    // take it on at once.
    const int64_t wall = clock_realtime_now(b.c);
    const long slept = sleeps_so_far();
    int polls = 0;
    while (clock_now(b.c, t) < wall && polls < 100000) {
        clock_access(b.c, t, true);
        ++polls;
    }
    EXPECT_EQ(sleeps_so_far() - slept, 0);
    // No more polls than the bound's worth (and those of the 250 us between
    // two looks at wall time): a slow host's wall time going on meanwhile
    // only makes the thread's time jump forward.
    EXPECT_LE(polls, int((REALTIME_LAG_NS + REALTIME_CHECK_NS) / kBusNs) + 1);
}
