// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The waits a thread makes one after another, as one run kept beside the
// thread's clock: a program that polls a FIFO that never drains waits
// millions of times a board second, and the access path already holds the
// thread's clock, so a wait that extends the run costs a compare, a store
// and a count there. The run's keeper (the timeline, which writes it as a
// slice) is told only of the waits that do not fit the bound it last set:
// those that may begin another run, or move the bound on.

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace sim {

// What a thread waits for: a poll that found the FIFO full, a poll that
// found an I2C transfer in progress, a pause.
enum class wait_kind { fifo, i2c, usleep };
inline constexpr size_t WAIT_KINDS = 3;

// Written by its thread alone; the keeper may read it from another thread
// (the run's end), hence the relaxed atomics.
struct wait_run {
    // A wait of a kind that ends by its bound extends the run; INT64_MIN
    // for every kind but the open run's, and for that too until the keeper
    // has set it.
    std::array<std::atomic<int64_t>, WAIT_KINDS> extend_until_ns{INT64_MIN, INT64_MIN, INT64_MIN};
    std::atomic<int64_t> end_ns{0};
    std::atomic<uint64_t> count{0};  // waits or pauses in the run
    std::atomic<uint64_t> us{0};     // pauses: the microseconds asked for
};

// Whether a wait of `kind` that ends at `end_ns` extends the run on its own,
// and if so the run takes it; `us` is what a pause asked for. A thread's
// waits come in its time order, so one ends no earlier than the run.
inline bool wait_run_extends(wait_run& r, wait_kind kind, int64_t end_ns, unsigned us = 0) {
    if (end_ns > r.extend_until_ns[size_t(kind)].load(std::memory_order_relaxed)) return false;
    r.end_ns.store(end_ns, std::memory_order_relaxed);
    r.count.store(r.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (us != 0) r.us.store(r.us.load(std::memory_order_relaxed) + us, std::memory_order_relaxed);
    return true;
}

}  // namespace sim
