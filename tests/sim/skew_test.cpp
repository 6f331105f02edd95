// SPDX-License-Identifier: GPL-2.0-or-later
// Fast pace keeps the threads that touch the board close in board time: none
// gets more than the skew bound ahead of the slowest running one, and a
// thread blocked on something outside board time (a pipe, pthread_join)
// holds nobody back.

#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "board_rig.h"
#include "hw/clock.h"
#include "hw/pause.h"
#include "sim/board/fast_run_end.h"

namespace {

constexpr int64_t kStepNs = 10000000;  // each step of the threads below: 10 ms

// The watcher's part, for a board made without one: marks idle threads.
struct watcher {
    std::atomic<bool> done{false};
    std::thread thread;
    explicit watcher(sim::virtual_board& b)
        : thread([&b, this] {
              sim::fast_end_watch w;
              while (!done.load()) {
                  sim::fast_run_ended(b.clock, w, false, sim::monotonic_ns());
                  usleep(10000);
              }
          }) {}
    ~watcher() {
        done = true;
        thread.join();
    }
};

}  // namespace

TEST(Skew, AThreadWaitsForTheSlowestOneBeyondTheBound) {
    board_rig rig;
    std::atomic<int64_t> slow_now{0};
    std::atomic<bool> slow_done{false};
    int64_t lead = 0;
    std::thread slow([&] {
        for (int i = 0; i < 100; ++i) {
            hw_usleep(kStepNs / 1000);
            slow_now = hw_now_ns();
            usleep(2000);  // slow in wall time
        }
        slow_done = true;
    });
    // Touches the board first, so that the fast thread below starts beside it.
    while (slow_now.load() == 0) usleep(100);
    std::thread fast([&] {
        for (int i = 0; i < 100 && !slow_done.load(); ++i) {
            hw_usleep(kStepNs / 1000);
            if (!slow_done.load()) lead = std::max(lead, hw_now_ns() - slow_now.load());
        }
    });
    fast.join();
    slow.join();
    // One step of its own and one of the slow thread's beyond the bound at most.
    EXPECT_LE(lead, sim::FAST_SKEW_NS + 2 * kStepNs);
    EXPECT_GT(lead, 0);
}

TEST(Skew, AThreadBlockedOutsideBoardTimeHoldsNobodyBack) {
    struct blocker {
        const char* what;
        bool join;  // else a read from a pipe
    };
    for (const blocker c : {blocker{"pipe", false}, blocker{"join", true}}) {
        SCOPED_TRACE(c.what);
        board_rig rig;
        watcher w(*rig.b);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::atomic<bool> blocked{false};
        std::atomic<int64_t> resumed_at{0};
        std::thread reader([&] {
            hw_usleep(1000);
            if (c.join) {
                sim::clock_set_joining(rig.b->clock, true);
                blocked = true;
                char x;
                EXPECT_EQ(read(fds[0], &x, 1), 1);
                sim::clock_set_joining(rig.b->clock, false);
            } else {
                blocked = true;
                char x;
                EXPECT_EQ(read(fds[0], &x, 1), 1);
            }
            hw_usleep(1000);
            resumed_at = hw_now_ns();
        });
        while (!blocked.load()) usleep(100);
        // Far beyond the bound while the other is blocked.
        int64_t reached = 0;
        std::thread runner([&] {
            for (int i = 0; i < 200; ++i) hw_usleep(kStepNs / 1000);
            reached = hw_now_ns();
        });
        runner.join();
        EXPECT_GE(reached, 200 * kStepNs);
        // Back from its wait, the blocked thread carries on from where the
        // others are (the beat settled the rows before it meanwhile).
        sim::board_beat(*rig.b);
        ASSERT_EQ(write(fds[1], "x", 1), 1);
        reader.join();
        EXPECT_GE(resumed_at.load(), rig.b->clock.resume_floor_ns);
        close(fds[0]);
        close(fds[1]);
    }
}
