// SPDX-License-Identifier: GPL-2.0-or-later
// Register accesses through the seam: decoded to a block, timed by the
// clock, handed to the model, traced on request.

#include <cstdio>
#include <cstring>
#include <mutex>

#include "sim/board/board_parts.h"

namespace sim {

namespace {

uint32_t read_memory(virtual_board& b, unsigned word) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    uint32_t v = 0;
    if (!mem.empty()) memcpy(&v, mem.data() + size_t(word) * 4, 4);
    return v;
}

void write_memory(virtual_board& b, unsigned word, uint32_t value) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    if (!mem.empty()) memcpy(mem.data() + size_t(word) * 4, &value, 4);
}

// The FIFO's locked way: any thread's access while another owns the FIFO,
// and whatever the owner's way below leaves to it. A thread that takes it
// while nobody owns the FIFO becomes the owner.
[[gnu::always_inline]] inline uint32_t read_fifo(virtual_board& b, thread_clock& tc,
                                                 const bus_target& t) {
    std::lock_guard lock(b.audio.mu);
    audio_claim(b.audio.mu, tc);
    const uint32_t v = fifo_read(b.audio.fifo, t.word, clock_now(b.clock, tc), b.effects);
    if (t.word == FIFO_STATUS) {
        b.audio.polled_full = (v & FIFO_STATUS_FULL) != 0;
        if (b.audio.polled_full) clock_wait_until(b.clock, tc, fifo_next_take_ns(b.audio.fifo));
    }
    return v;
}

[[gnu::always_inline]] inline void write_fifo(virtual_board& b, thread_clock& tc,
                                              const bus_target& t, uint32_t value) {
    // The left word only latches: no time, no lock.
    if (t.word == FIFO_LEFT) {
        fifo_write(b.audio.fifo, t.word, value, 0, b.effects);
        return;
    }
    std::lock_guard lock(b.audio.mu);
    audio_claim(b.audio.mu, tc);
    if (t.word == FIFO_RIGHT && b.audio.polled_full) [[unlikely]] {
        b.audio.gave_up++;
        b.audio.polled_full = false;
    }
    fifo_write(b.audio.fifo, t.word, value, clock_now(b.clock, tc), b.effects);
}

// ---- the FIFO owner's path: no lock (see audio_lock.h) ----

constexpr uint32_t kFifoStatusPhys = AUDIO_FIFO_PHYS + FIFO_STATUS * 4;
constexpr uint32_t kFifoLeftPhys = AUDIO_FIFO_PHYS + FIFO_LEFT * 4;
constexpr uint32_t kFifoRightPhys = AUDIO_FIFO_PHYS + FIFO_RIGHT * 4;

// The access's time as clock_access works it out in fast pace, when nothing
// holds the thread: false when something may (a pause or the stop time). The
// end of the run takes the ownership back for good.
[[gnu::always_inline]] inline bool owner_time(const virtual_board& b, const thread_clock& t,
                                              int64_t* now) {
    const board_clock& c = b.clock;
    const int64_t before = t.now_ns.load(std::memory_order_relaxed);
    if (before >= c.plain_until_ns.load(std::memory_order_relaxed)) [[unlikely]]
        return false;
    *now = before + c.bus_ns;
    return true;
}

// The access is done: the thread's clock says so.
[[gnu::always_inline]] inline void owner_accessed(thread_clock& t, int64_t now) {
    t.touches.store(t.touches.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    t.now_ns.store(now, std::memory_order_relaxed);
}

// The accesses below call nothing: where the model would set an effect off
// they leave everything to the locked way, so that they need no registers
// saved.

// The status read; false when the owner's path cannot take it.
[[gnu::always_inline]] inline bool owner_status(virtual_board& b, uint32_t* v) {
    audio_side& a = b.audio;
    const clock_self_cache me = clock_self_last;
    if (!audio_enter(a.mu, me)) return false;
    int64_t now;
    bool full;
    if (!owner_time(b, *me.clock, &now) || !fifo_status_quietly(a.fifo, now, &full)) {
        audio_leave(a.mu);
        return false;
    }
    a.polled_full = full;
    // Full: the thread's time moves on to the next take, which is later than
    // now (clock_wait_until in fast pace).
    if (full && a.fifo.next_tick_ns != INT64_MAX) now = a.fifo.next_tick_ns;
    owner_accessed(*me.clock, now);
    audio_leave(a.mu);
    *v = full ? FIFO_STATUS_FULL : 0;
    return true;
}

// The left word touches only its latch and the thread's own clock: any
// thread of this board may take this way.
[[gnu::always_inline]] inline bool owner_left(virtual_board& b, uint32_t value) {
    const clock_self_cache me = clock_self_last;
    if (!me.clock || me.generation != b.audio.mu.generation ||
        !b.audio.mu.can_own.load(std::memory_order_relaxed))
        return false;
    int64_t now;
    if (!owner_time(b, *me.clock, &now)) return false;
    owner_accessed(*me.clock, now);
    b.audio.fifo.left.store(uint16_t(value & 0xFFFF));
    return true;
}

[[gnu::always_inline]] inline bool owner_right(virtual_board& b, uint32_t value) {
    audio_side& a = b.audio;
    const clock_self_cache me = clock_self_last;
    if (!audio_enter(a.mu, me)) return false;
    int64_t now;
    if (!owner_time(b, *me.clock, &now) || !fifo_push_quietly(a.fifo, value, now)) {
        audio_leave(a.mu);
        return false;
    }
    if (a.polled_full) [[unlikely]] {
        a.gave_up++;
        a.polled_full = false;
    }
    owner_accessed(*me.clock, now);
    audio_leave(a.mu);
    return true;
}

[[gnu::noinline]] uint32_t read_target(virtual_board& b, thread_clock& tc, const bus_target& t) {
    switch (t.block) {
        case block_id::mixer: {
            std::lock_guard lock(b.video.mu);
            return mixer_read(b.video.mix, t.word, b.effects);
        }
        case block_id::frame_reader: {
            std::lock_guard lock(b.video.mu);
            return frame_reader_read(b.video.fr, t.word, b.effects);
        }
        case block_id::fifo:
            return read_fifo(b, tc, t);
        case block_id::i2c: {
            std::lock_guard lock(b.audio.mu);
            const uint32_t v =
                i2c_master_read(b.audio.i2c, t.word, clock_now(b.clock, tc), b.effects);
            if (t.word == I2C_CMD_SR && (v & I2C_SR_TIP))
                clock_wait_until(b.clock, tc, i2c_master_done_ns(b.audio.i2c));
            return v;
        }
        case block_id::memory:
            return read_memory(b, t.word);
        case block_id::codec:
        case block_id::none:
            break;
    }
    return 0;
}

[[gnu::noinline]] void write_target(virtual_board& b, thread_clock& tc, const bus_target& t,
                                    uint32_t value) {
    switch (t.block) {
        case block_id::mixer: {
            std::lock_guard lock(b.video.mu);
            mixer_write(b.video.mix, t.word, value, b.effects);
            return;
        }
        case block_id::frame_reader: {
            // The hold to the picture rate happens before the lock, so that a
            // thread held at the stop time holds no lock.
            const int64_t t_ns =
                t.word == FR_ACTIVE_FRAME ? clock_picture(b.clock, tc) : clock_now(b.clock, tc);
            std::lock_guard lock(b.video.mu);
            frame_reader_write(b.video.fr, t.word, value, t_ns, b.effects);
            return;
        }
        case block_id::fifo:
            write_fifo(b, tc, t, value);
            return;
        case block_id::i2c: {
            std::lock_guard lock(b.audio.mu);
            i2c_master_write(b.audio.i2c, b.audio.bus, t.word, value, clock_now(b.clock, tc),
                             b.effects);
            return;
        }
        case block_id::memory:
            write_memory(b, t.word, value);
            return;
        case block_id::codec:
        case block_id::none:
            return;
    }
}

// The rare ends of an access, kept out of its path.
[[gnu::noinline, gnu::cold]] void no_device(virtual_board& b, thread_clock& tc, uint32_t phys,
                                            bool is_write, uint32_t value) {
    bus_error(b, clock_now(b.clock, tc), is_write, value,
              hex32(phys) + ((phys & 3) ? ": not 4-byte aligned" : ": no device"));
    if (strict_end_pending) strict_end(b);
}

[[gnu::noinline]] void trace(virtual_board& b, thread_clock& tc, bool is_write, uint32_t phys,
                             uint32_t value, const bus_target& t) {
    trace_access(b.trace, clock_now(b.clock, tc), is_write, phys, value, t);
}

}  // namespace

// After the captures are finished nothing more is recorded: a thread still
// running waits for the process to end.
void hold_if_finished(virtual_board& b) {
    if (b.finished.load(std::memory_order_acquire)) clock_hold_forever();
}

uint32_t op_read(void* ctx, uint32_t phys) {
    auto& b = *static_cast<virtual_board*>(ctx);
    uint32_t v;
    if (phys == kFifoStatusPhys && owner_status(b, &v)) [[likely]]
        return v;
    return board_read(b, phys);
}

void op_write(void* ctx, uint32_t phys, uint32_t value) {
    auto& b = *static_cast<virtual_board*>(ctx);
    if (phys == kFifoRightPhys) {
        if (owner_right(b, value)) [[likely]]
            return;
    } else if (phys == kFifoLeftPhys) {
        if (owner_left(b, value)) [[likely]]
            return;
    }
    board_write(b, phys, value);
}

void op_stray(void* ctx, const volatile void* where, bool is_write, uint32_t value) {
    auto& b = *static_cast<virtual_board*>(ctx);
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    char what[96];
    snprintf(what, sizeof what, "through %p: outside every mapped window",
             const_cast<const void*>(where));
    bus_error(b, clock_now(b.clock, tc), is_write, value, what);
    if (strict_end_pending) strict_end(b);
}

void op_pause(void* ctx, unsigned usec) {
    auto& b = *static_cast<virtual_board*>(ctx);
    hold_if_finished(b);
    clock_pause(b.clock, clock_self(b.clock), usec);
}

// The calling thread's board time: what a bounded wait is timed by.
int64_t op_now(void* ctx) {
    auto& b = *static_cast<virtual_board*>(ctx);
    hold_if_finished(b);
    return clock_now(b.clock, clock_self(b.clock));
}

uint32_t board_read(virtual_board& b, uint32_t phys) {
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    const bus_target t = bus_decode(phys);
    clock_access(b.clock, tc, t.block != block_id::memory);
    if (t.block == block_id::none) [[unlikely]] {
        no_device(b, tc, phys, false, 0);
        return 0;
    }
    const uint32_t v = t.block == block_id::fifo ? read_fifo(b, tc, t) : read_target(b, tc, t);
    if (b.settings.trace) [[unlikely]]
        trace(b, tc, false, phys, v, t);
    if (strict_end_pending) [[unlikely]]
        strict_end(b);
    return v;
}

void board_write(virtual_board& b, uint32_t phys, uint32_t value) {
    hold_if_finished(b);
    thread_clock& tc = clock_self(b.clock);
    const bus_target t = bus_decode(phys);
    clock_access(b.clock, tc, t.block != block_id::memory);
    if (t.block == block_id::none) [[unlikely]] {
        no_device(b, tc, phys, true, value);
        return;
    }
    if (b.settings.trace) [[unlikely]]
        trace(b, tc, true, phys, value, t);
    if (t.block == block_id::fifo)
        write_fifo(b, tc, t, value);
    else
        write_target(b, tc, t, value);
    if (strict_end_pending) [[unlikely]]
        strict_end(b);
}

}  // namespace sim
