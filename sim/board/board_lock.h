// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The lock of a side of the board (the video thread's blocks, the audio
// side's, the memory device's): held for the model's part of an access, for
// the view's look at the registers and counters, and by the end of the run
// to finish and read the models. Nothing waits, writes a file or calls the
// view while holding one: what an access sets off beyond its model is
// handed on after the lock is released (hand_on.h). So it is held for
// moments only, and is taken with one atomic exchange and given back with
// one store; a thread that finds it taken offers its core to others until it
// is free. The feeding thread takes it about four times a sample pair: a
// mutex's calls would cost a fast-paced MP3 run about a sixth more
// instructions (0.45 G of 2.84 G for a minute of audio).

#include <sched.h>

#include <atomic>

namespace sim {

struct board_lock {
    std::atomic<bool> taken{false};

    // BasicLockable, for std::lock_guard.
    void lock() {
        while (taken.exchange(true, std::memory_order_acquire))
            while (taken.load(std::memory_order_relaxed)) sched_yield();
    }
    void unlock() { taken.store(false, std::memory_order_release); }
};

}  // namespace sim
