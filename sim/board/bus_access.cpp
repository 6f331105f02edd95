// SPDX-License-Identifier: GPL-2.0-or-later
// Register accesses through the seam: the block found in the table, the
// access timed by the clock, handed to the model, traced on request.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "sim/board/audio_policy.h"
#include "sim/board/board_parts.h"
#include "sim/board/bus_blocks.h"

namespace sim {

namespace {

// The rare ends of an access, kept out of its path. An access that finds
// no device costs bus time all the same.
[[gnu::noinline, gnu::cold]] void no_device(virtual_board& b, thread_clock& tc, uint32_t phys,
                                            bool is_write, uint32_t value) {
    clock_access(b.clock, tc, true);
    bus_error(b, clock_now(b.clock, tc), is_write, value,
              hex32(phys) + ((phys & 3) ? ": not 4-byte aligned" : ": no device"));
    if (after_access) hand_on(b);
}

[[gnu::noinline]] void trace(virtual_board& b, thread_clock& tc, bool is_write, uint32_t phys,
                             uint32_t value, const bus_block& blk) {
    const unsigned word = (phys - blk.base) / 4;
    trace_access(b.trace, clock_now(b.clock, tc), is_write, phys, value, blk.regs.name,
                 bus_word_name(blk, word, is_write));
}

// A poll that found its block busy at `begin` until `until`, as the
// timeline shows it. In real time the wait is slept off: the timeline holds
// its rows from its start until it is over. The thread's run of waits takes
// most of them on its own; the wait ends where clock_wait_until takes the
// thread. A condition that never ends costs the poll no more than itself:
// it takes the thread nowhere and has nothing to sleep off.
inline void timeline_polled(virtual_board& b, thread_clock& tc, wait_kind kind, int64_t begin,
                            int64_t until) {
    if (until == INT64_MAX) {
        timeline_wait(b.timeline, tc.waits, kind, begin, begin);
        return;
    }
    if (b.clock.pace == board_pace::realtime) [[unlikely]]
        timeline_wait_begins(b.timeline, begin);
    clock_wait_until(b.clock, tc, until);
    timeline_wait(b.timeline, tc.waits, kind, begin, std::max(begin, until));
}

}  // namespace

// The seam calls op_read and op_write, which hold the access path
// themselves rather than passing every access on to board_read.
uint32_t board_read(virtual_board& b, uint32_t phys) {
    return op_read(&b, phys);
}

void board_write(virtual_board& b, uint32_t phys, uint32_t value) {
    op_write(&b, phys, value);
}

void op_stray(void* ctx, const volatile void* where, bool is_write, uint32_t value) {
    auto& b = *static_cast<virtual_board*>(ctx);
    clock_hold_if_over(b.clock);
    thread_clock& tc = clock_self(b.clock);
    char what[96];
    snprintf(what, sizeof what, "through %p: outside every mapped window",
             const_cast<const void*>(where));
    bus_error(b, clock_now(b.clock, tc), is_write, value, what);
    if (after_access) hand_on(b);
}

void op_pause(void* ctx, unsigned usec) {
    auto& b = *static_cast<virtual_board*>(ctx);
    clock_hold_if_over(b.clock);
    thread_clock& tc = clock_self(b.clock);
    // Only what takes the DAC's output as it comes cares (the live sound, a
    // recording).
    if (b.view.dac_play) [[unlikely]]
        audio_fifo_pause(b, tc, clock_now(b.clock, tc) + int64_t(usec) * 1000);
    if (!b.timeline.on) [[likely]] {
        clock_pause(b.clock, tc, usec);
        return;
    }
    // A pause in real time takes a while: the timeline holds its rows from
    // its start until it is over.
    const int64_t begin = clock_now(b.clock, tc);
    timeline_wait_begins(b.timeline, begin);
    clock_pause(b.clock, tc, usec);
    timeline_wait(b.timeline, tc.waits, wait_kind::usleep, begin, clock_now(b.clock, tc), usec);
}

// The calling thread's board time: what a bounded wait is timed by.
int64_t op_now(void* ctx) {
    auto& b = *static_cast<virtual_board*>(ctx);
    clock_hold_if_over(b.clock);
    return clock_now(b.clock, clock_self(b.clock));
}

// An access reaches its block's model under its side's lock; what the
// thread then waits for, and what the access set off (hand_on.h), without
// it. The FIFO, first in the table, takes four accesses a sample pair: its
// row's functions are called directly and inline, with its lock and its
// cost known (bus_blocks.cpp asserts the row says the same), which takes a
// sixth off a fast-paced MP3 run's instructions; the other rows through
// the table.
uint32_t op_read(void* ctx, uint32_t phys) {
    auto& b = *static_cast<virtual_board*>(ctx);
    thread_clock& tc = clock_self(b.clock);
    const bus_block* blk = bus_find(phys);
    if (!blk) [[unlikely]] {
        no_device(b, tc, phys, false, 0);
        return 0;
    }
    const unsigned word = (phys - blk->base) / 4;
    int64_t now;
    bus_answer a;
    wait_kind polled = wait_kind::fifo;  // what a poll that finds its block busy waits for
    if (blk == &bus_table[0]) {
        now = clock_access(b.clock, tc, true);
        const std::lock_guard lock(b.audio_mu);
        a = audio_fifo_read(b, word, now);
    } else {
        now = clock_access(b.clock, tc, blk->costs_bus_time);
        const std::lock_guard lock(b.*blk->lock);
        a = blk->read(b, word, now);
        polled = wait_kind::i2c;
    }
    // What the access set off goes on before the thread waits; a strict
    // run ends once the access is traced.
    bool strict_end_due = false;
    if (after_access) [[unlikely]] {
        hand_on_output(b);
        strict_end_due = after_access & after_strict_end;
    }
    if (a.wait_until != INT64_MIN) {
        if (b.timeline.on) [[unlikely]]
            timeline_polled(b, tc, polled, now, a.wait_until);
        else
            clock_wait_until(b.clock, tc, a.wait_until);
    }
    if (b.settings.trace) [[unlikely]]
        trace(b, tc, false, phys, a.value, *blk);
    if (strict_end_due) [[unlikely]]
        strict_end(b);
    return a.value;
}

void op_write(void* ctx, uint32_t phys, uint32_t value) {
    auto& b = *static_cast<virtual_board*>(ctx);
    thread_clock& tc = clock_self(b.clock);
    const bus_block* blk = bus_find(phys);
    if (!blk) [[unlikely]] {
        no_device(b, tc, phys, true, value);
        return;
    }
    const unsigned word = (phys - blk->base) / 4;
    if (blk == &bus_table[0]) {
        const int64_t now = clock_access(b.clock, tc, true);
        if (b.settings.trace) [[unlikely]]
            trace(b, tc, true, phys, value, *blk);
        const std::lock_guard lock(b.audio_mu);
        audio_fifo_write(b, word, value, now);
    } else {
        int64_t now = clock_access(b.clock, tc, blk->costs_bus_time);
        if (b.settings.trace) [[unlikely]]
            trace(b, tc, true, phys, value, *blk);
        if (blk->write_time) now = blk->write_time(b.clock, tc, word);
        const std::lock_guard lock(b.*blk->lock);
        blk->write(b, word, value, now);
    }
    if (after_access) [[unlikely]]
        hand_on(b);
}

}  // namespace sim
