// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The lock of a side of the board (the video thread's blocks, the audio
// side's, the memory device's): held for the model's part of an access, for
// the view's look at the registers and counters, and by the end of the run
// to finish and read the models. Nothing waits, writes a file or calls the
// view while holding one: what an access sets off beyond its model is
// handed on after the lock is released (hand_on.h).
//
// The feeding thread takes the audio side's about four times a sample pair.
// Taking it free is one compare-and-swap and giving it back one exchange,
// in line; a std::mutex's calls cost a fast-paced minute of MP3 0.45 G
// instructions more (3.29 G against 2.84 G). A thread that finds it taken
// sleeps until it is given back (std::atomic's wait), rather than spinning
// on a core the holder may need, as a spin lock did on a loaded machine.

#include <atomic>

namespace sim {

struct board_lock {
    // 0 free, 1 taken, 2 taken and a thread may be asleep waiting for it.
    std::atomic<int> state{0};

    // BasicLockable, for std::lock_guard.
    void lock() {
        int free = 0;
        if (state.compare_exchange_strong(free, 1, std::memory_order_acquire)) [[likely]]
            return;
        wait_for_it();
    }
    void unlock() {
        if (state.exchange(0, std::memory_order_release) == 2) [[unlikely]]
            state.notify_one();
    }

   private:
    // Marked as waited for before each sleep, so that the holder's unlock
    // wakes a sleeper.
    [[gnu::noinline]] void wait_for_it() {
        while (state.exchange(2, std::memory_order_acquire) != 0) state.wait(2);
    }
};

}  // namespace sim
