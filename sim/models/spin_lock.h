#pragma once
// A lock for the models' register paths: the FIFO is polled tens of
// thousands of times a second by one thread and hardly ever contended, so
// taking it must cost next to nothing. A waiter yields, so a holder doing
// longer work (a snapshot, the end of the run) is not starved.

#include <sched.h>

#include <atomic>

namespace sim {

struct spin_lock {
    std::atomic<bool> held{false};

    void lock() {
        for (int spins = 0; held.exchange(true, std::memory_order_acquire); ++spins) {
            if (spins >= 64) sched_yield();
        }
    }
    void unlock() { held.store(false, std::memory_order_release); }
};

}  // namespace sim
