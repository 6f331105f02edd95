// SPDX-License-Identifier: GPL-2.0-or-later
// When a fast-paced run is over: a thread that stopped touching the board
// ends it only while blocked, never while it merely waits for a core; a
// thread let go from a run-until's point ends none before it runs again.

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "sim/board/fast_run_end.h"

using namespace sim;

namespace {

constexpr int64_t kLater = IDLE_WALL_NS + 1;

// A board clock with one thread at the stop time and one given thread.
struct two_threads {
    board_clock c;
    explicit two_threads(int other_tid) {
        auto stopped = std::make_unique<thread_clock>();
        stopped->state.store(thread_state::at_stop);
        stopped->tid = int(gettid());
        auto other = std::make_unique<thread_clock>();
        other->tid = other_tid;
        c.threads.push_back(std::move(stopped));
        c.threads.push_back(std::move(other));
    }
};

// A thread blocked on a condition that never comes until it is let go.
struct blocked_thread {
    std::mutex mu;
    std::condition_variable cv;
    bool go = false;
    std::atomic<int> tid{0};
    std::thread thread;
    blocked_thread() {
        thread = std::thread([this] {
            tid = int(gettid());
            std::unique_lock lock(mu);
            cv.wait(lock, [this] { return go; });
        });
        while (tid == 0) std::this_thread::yield();
        for (int i = 0; i < 1000 && !thread_blocked(tid); ++i) usleep(1000);
    }
    ~blocked_thread() {
        {
            std::lock_guard lock(mu);
            go = true;
        }
        cv.notify_one();
        thread.join();
    }
};

}  // namespace

TEST(FastRunEnd, AQuietThreadEndsTheRunOnlyWhileBlocked) {
    // Busy: this very thread, running while it asks.
    {
        two_threads b{int(gettid())};
        idle_watch w;
        EXPECT_FALSE(fast_run_over(b.c, w, 0));
        EXPECT_FALSE(fast_run_over(b.c, w, kLater)) << "a running thread is not idle";
        EXPECT_FALSE(thread_blocked(int(gettid())));
    }
    blocked_thread sleeper;
    two_threads b{sleeper.tid};
    idle_watch w;
    EXPECT_FALSE(fast_run_over(b.c, w, 0)) << "not quiet for long enough yet";
    EXPECT_TRUE(fast_run_over(b.c, w, kLater));
}

TEST(FastRunEnd, AThreadLetGoFromARunUntilPointEndsNoRunBeforeItRunsAgain) {
    // Seen running, then held at the point 2000 for longer than it takes to
    // go idle, then let go: still blocked, as a thread woken on a machine
    // too busy to give it a core, or one waiting for the clock's lock.
    constexpr int64_t kPoint = 2000;
    struct move_case {
        int64_t until_ns;
        bool held;
    } cases[] = {{INT64_MAX, false}, {kPoint + 1, false}, {kPoint, true}};
    blocked_thread parked;
    for (const move_case& m : cases) {
        SCOPED_TRACE(m.until_ns);
        board_clock c;
        c.pace = board_pace::fast;
        c.until_ns = kPoint;
        auto held = std::make_unique<thread_clock>();
        held->now_ns.store(kPoint);
        held->tid = parked.tid;
        thread_clock& t = *held;
        c.threads.push_back(std::move(held));
        idle_watch w;
        ASSERT_FALSE(fast_run_over(c, w, 0));
        t.state.store(thread_state::at_until);
        ASSERT_TRUE(fast_run_over(c, w, kLater)) << "every thread is at the point";
        clock_set_until(c, m.until_ns);
        EXPECT_EQ(t.state.load() == thread_state::at_until, m.held);
        EXPECT_EQ(fast_run_over(c, w, kLater), m.held);
        EXPECT_FALSE(t.idle.load()) << "idle from before it was let go";
    }
}
