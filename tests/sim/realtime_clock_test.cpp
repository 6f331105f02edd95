// SPDX-License-Identifier: GPL-2.0-or-later
// Real-time pacing: what a thread does costs it board time as in fast pace,
// and the thread pays for it asleep rather than spinning.

#include <sys/resource.h>

#include <climits>

#include <gtest/gtest.h>

#include "sim/models/clock.h"

using namespace sim;

namespace {

// Slow enough a bus that the host (even under an emulator or sanitizers)
// gets ahead of it.
constexpr uint32_t kBusNs = 20000;

// Voluntary context switches of the calling thread: it went to sleep.
long sleeps_so_far() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

struct realtime_board {
    board_clock c;
    realtime_board() { clock_init(c, {board_pace::realtime, kBusNs, 0, 25}, nullptr); }
    ~realtime_board() { clock_release(c); }
};

}  // namespace

TEST(RealtimeClock, PollsCostBusTimeAndTheThreadSleepsItOff) {
    // A poll bound of reads of a word whose answer never changes (the I2C
    // master stuck busy): 20 ms of board time, spent asleep.
    realtime_board b;
    thread_clock& t = clock_self(b.c);
    const long slept = sleeps_so_far();
    const int64_t start = clock_now(b.c, t);
    int64_t most_ahead = 0;
    constexpr int kPolls = 1000;
    for (int i = 0; i < kPolls; ++i) {
        clock_access(b.c, t, true);
        clock_wait_until(b.c, t, INT64_MAX);
        most_ahead = std::max(most_ahead, clock_now(b.c, t) - clock_realtime_now(b.c));
    }
    const int64_t took = clock_now(b.c, t) - start;
    EXPECT_GE(took, int64_t(kPolls) * kBusNs - REALTIME_CREDIT_NS);
    EXPECT_LE(most_ahead, REALTIME_AHEAD_NS + kBusNs) << "the thread sleeps once it is ahead";
    EXPECT_GE(sleeps_so_far() - slept, 5) << "the polls' time passed asleep";
}

TEST(RealtimeClock, AWaitForAKnownMomentTakesTheThreadThereAndItsNextAccessSleeps) {
    realtime_board b;
    thread_clock& t = clock_self(b.c);
    const int64_t until = clock_now(b.c, t) + 5000000;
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
