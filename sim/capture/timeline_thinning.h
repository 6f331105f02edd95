// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What keeps the timeline bounded: a day of board time must stay under
// about a gigabyte, whatever the program does.
//
// Waits come in runs (a poll that finds the FIFO full, then another, for as
// long as the DAC keeps it full): a wait that begins within a millisecond
// of the last one's end, of the same kind, extends it, up to a second, so a
// thread that waits all the time is one slice a second.
//
// The FIFO's fill is seen at every access that may move it (a push, a read
// when a take of the DAC's was due): the DAC takes a pair a sample period
// and the program refills it in bursts (from an eighth to full every few
// milliseconds), so a look now and then would land on one phase of it
// only. Each window of TIMELINE_FILL_WINDOW_NS gives its low and its high
// point, at their times. A point is written when it differs from the last
// written value by a step (a 32nd of the depth), or reaches empty or full;
// a FIFO that hovers one pair below full writes nothing. Beyond that a
// budget allows bursts of a second at full rate and 20 samples a board
// second on average.

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "sim/models/wait_run.h"

namespace sim {

inline constexpr int64_t TIMELINE_MERGE_GAP_NS = 1000000;
inline constexpr int64_t TIMELINE_SLICE_CAP_NS = 1000000000;
inline constexpr int64_t TIMELINE_FILL_WINDOW_NS = 100000000;
inline constexpr int64_t TIMELINE_SAMPLE_COST_NS = 1000000000 / 20;
inline constexpr int64_t TIMELINE_SAMPLE_BURST = 1000;

// A run of waits not yet written.
struct pending_slice {
    bool open = false;
    wait_kind kind = wait_kind::fifo;
    int64_t begin_ns = 0;
    int64_t end_ns = 0;
    uint64_t count = 0;  // waits or pauses it holds
    uint64_t us = 0;     // pauses: the microseconds asked for
};

// Whether a wait of `kind` from `begin_ns` to `end_ns` extends `p`.
inline bool slice_extends(const pending_slice& p, wait_kind kind, int64_t begin_ns,
                          int64_t end_ns) {
    return p.open && p.kind == kind && begin_ns - p.end_ns < TIMELINE_MERGE_GAP_NS &&
           end_ns - p.begin_ns <= TIMELINE_SLICE_CAP_NS;
}

struct counter_thinning {
    int64_t written = -1;  // the last value written; -1 before the first
    int64_t credit_ns = TIMELINE_SAMPLE_BURST * TIMELINE_SAMPLE_COST_NS;
    int64_t credit_at_ns = 0;
};

// A fill level of a FIFO `depth` deep: whether the change from the last
// written value is worth a sample.
inline bool fill_worth_writing(int64_t written, uint32_t value, uint32_t depth) {
    if (written < 0) return true;
    if (value == written) return false;
    const int64_t step = depth / 32 > 0 ? depth / 32 : 1;
    return value == 0 || value == depth || std::llabs(int64_t(value) - written) >= step;
}

// The point `value` at `now_ns`: true when it is to be written (and then
// counted as written).
inline bool fill_sample(counter_thinning& c, int64_t now_ns, uint32_t value, uint32_t depth) {
    if (!fill_worth_writing(c.written, value, depth)) return false;
    constexpr int64_t kCap = TIMELINE_SAMPLE_BURST * TIMELINE_SAMPLE_COST_NS;
    if (now_ns > c.credit_at_ns) {
        const int64_t gained = now_ns - c.credit_at_ns;
        c.credit_ns = gained >= kCap - c.credit_ns ? kCap : c.credit_ns + gained;
        c.credit_at_ns = now_ns;
    }
    if (c.credit_ns < TIMELINE_SAMPLE_COST_NS) return false;
    c.credit_ns -= TIMELINE_SAMPLE_COST_NS;
    c.written = value;
    return true;
}

// The fill's low and high points in the window under way. Written at each
// FIFO access (one at a time: its side's lock) and read by the run's end,
// which the accesses may still meet: hence the relaxed atomics.
struct fill_window {
    std::atomic<int64_t> end_ns{INT64_MIN};  // closed by the first access from here on
    std::atomic<uint32_t> lo{UINT32_MAX};
    std::atomic<uint32_t> hi{0};
    std::atomic<int64_t> lo_ns{0};
    std::atomic<int64_t> hi_ns{0};
};

inline void fill_seen(fill_window& w, int64_t t_ns, uint32_t level) {
    if (level < w.lo.load(std::memory_order_relaxed)) {
        w.lo.store(level, std::memory_order_relaxed);
        w.lo_ns.store(t_ns, std::memory_order_relaxed);
    }
    if (level > w.hi.load(std::memory_order_relaxed)) {
        w.hi.store(level, std::memory_order_relaxed);
        w.hi_ns.store(t_ns, std::memory_order_relaxed);
    }
}

struct fill_point {
    int64_t t_ns;
    uint32_t level;
};

// The window's points in time order (none, one or two), and a new window
// from `now_ns` on.
inline std::array<fill_point, 2> fill_close(fill_window& w, int64_t now_ns, size_t* n) {
    std::array<fill_point, 2> p{};
    *n = 0;
    const uint32_t lo = w.lo.load(std::memory_order_relaxed);
    const uint32_t hi = w.hi.load(std::memory_order_relaxed);
    const int64_t lo_ns = w.lo_ns.load(std::memory_order_relaxed);
    const int64_t hi_ns = w.hi_ns.load(std::memory_order_relaxed);
    if (lo != UINT32_MAX) {
        p[(*n)++] = {lo_ns, lo};
        if (hi != lo) p[(*n)++] = {hi_ns, hi};
        if (*n == 2 && hi_ns < lo_ns) std::swap(p[0], p[1]);
    }
    w.lo.store(UINT32_MAX, std::memory_order_relaxed);
    w.hi.store(0, std::memory_order_relaxed);
    w.end_ns.store(now_ns == INT64_MAX ? INT64_MAX : now_ns + TIMELINE_FILL_WINDOW_NS,
                   std::memory_order_relaxed);
    return p;
}

}  // namespace sim
