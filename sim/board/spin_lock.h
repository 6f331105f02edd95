// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A lock for state that is held for moments only: taken with one atomic
// exchange, given back with one store. A thread that finds it taken offers
// its core to others until it is free, rather than sleeping in the kernel.

#include <sched.h>

#include <atomic>

namespace sim {

struct spin_lock {
    std::atomic<bool> taken{false};

    // BasicLockable, for std::lock_guard.
    void lock() {
        while (taken.exchange(true, std::memory_order_acquire))
            while (taken.load(std::memory_order_relaxed)) sched_yield();
    }
    void unlock() { taken.store(false, std::memory_order_release); }
};

}  // namespace sim
