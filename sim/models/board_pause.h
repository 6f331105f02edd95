// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Paused board time (the live window's space key): while it is paused every
// thread that touches the board waits at its next access, pause or frame
// select, and realtime board time stands still. The clock consults it; it
// knows nothing of the clock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sim {

struct board_pause {
    std::atomic<bool> paused{false};
    std::atomic<int64_t> wall_ns{0};       // wall time spent paused so far
    std::atomic<int64_t> began_ns{0};      // CLOCK_MONOTONIC when the pause began
    std::atomic<int64_t> paused_at_ns{0};  // realtime board time while paused
    std::atomic<uint64_t> count{0};        // pauses begun, for watchers of idleness
    std::mutex mu;
    std::condition_variable cv;
};

// Begins a pause at wall time `wall_now_ns`, realtime board time then being
// `board_now_ns`, or ends one; false when it was already so.
bool pause_set(board_pause& p, bool paused, int64_t wall_now_ns, int64_t board_now_ns);
// Holds the calling thread while board time is paused.
void pause_hold(board_pause& p);

inline bool pause_on(const board_pause& p) {
    return p.paused.load(std::memory_order_acquire);
}

}  // namespace sim
