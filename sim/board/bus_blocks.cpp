// SPDX-License-Identifier: GPL-2.0-or-later
// The table of blocks: each row hands an access to its model, under the
// lock of the side the model belongs to (the video thread's blocks, the
// audio side's, the memory device's).

#include "sim/board/bus_blocks.h"

#include <array>
#include <cstring>

#include "hw/memory_map.h"
#include "sim/board/virtual_board.h"

namespace sim {

namespace {

// Pairs the DAC takes before they go to the WAV: an eighth of its block.
constexpr size_t kDacBlock = 1024;

// ---- the mixer and the frame reader ----

uint32_t mixer_at(virtual_board& b, unsigned word, int64_t, int64_t*) {
    return mixer_read(b.video.mix, word, b.effects);
}
void mixer_set(virtual_board& b, unsigned word, uint32_t value, int64_t) {
    mixer_write(b.video.mix, word, value, b.effects);
}
void mixer_start(virtual_board& b) {
    mixer_reset(b.video.mix);
}

uint32_t frame_reader_at(virtual_board& b, unsigned word, int64_t, int64_t*) {
    return frame_reader_read(b.video.fr, word, b.effects);
}
void frame_reader_set(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    frame_reader_write(b.video.fr, word, value, now, b.effects);
}
// A frame select holds the video thread to the picture rate, before the
// lock, so that a thread held at the stop time holds no lock.
int64_t frame_reader_time(board_clock& c, thread_clock& t, unsigned word) {
    return word == FR_ACTIVE_FRAME ? clock_picture(c, t) : clock_now(c, t);
}
void frame_reader_start(virtual_board& b) {
    frame_reader_reset(b.video.fr);
}

// ---- the sample FIFO and the I2C master, with the bus and codec behind it ----

// In real time the thread sleeps until the DAC has taken all but an eighth
// of the FIFO, so that it wakes a couple of hundred times a second rather
// than at every sample (a wake-up that comes late makes the DAC late, not
// dry: see clock.h). The thread that waits for room feeds the FIFO: its
// time is the DAC's, and its lag the DAC's. In fast pace it moves on to the
// next take.
[[gnu::noinline]] int64_t realtime_room_ns(virtual_board& b) {
    b.audio.feeder = &clock_self(b.clock);
    return fifo_level_ns(b.audio.fifo, b.audio.fifo.depth / 8);
}

inline uint32_t fifo_read_word(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until) {
    audio_side& a = b.audio;
    const uint32_t v = fifo_read(a.fifo, word, now, b.effects);
    if (word == FIFO_STATUS) {
        a.polled_full = (v & FIFO_STATUS_FULL) != 0;
        if (a.polled_full)
            *wait_until = b.clock.pace == board_pace::realtime ? realtime_room_ns(b)
                                                               : fifo_next_take_ns(a.fifo);
    }
    return v;
}

inline void fifo_write_word(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    audio_side& a = b.audio;
    // A push after polls that all found the FIFO full: the program gave up
    // waiting for room.
    if (word == FIFO_RIGHT && a.polled_full) [[unlikely]] {
        a.gave_up++;
        a.polled_full = false;
    }
    fifo_write(a.fifo, word, value, now, b.effects);
}

// The same with what the timeline shows of them: the FIFO's fill after the
// access, and a pair lost for want of room. Out of the way of the plain
// accesses, which then only test whether a timeline is written.
inline void timeline_fill(virtual_board& b, int64_t now) {
    const sample_fifo& f = b.audio.fifo;
    timeline_fifo_fill(b.timeline, now, uint32_t(f.count), f.depth,
                       f.dry ? f.dry_start_ns : INT64_MIN);
}
[[gnu::noinline]] uint32_t fifo_read_seen(virtual_board& b, unsigned word, int64_t now,
                                          int64_t* wait_until) {
    const uint32_t v = fifo_read_word(b, word, now, wait_until);
    timeline_fill(b, now);
    return v;
}
[[gnu::noinline]] void fifo_write_seen(virtual_board& b, unsigned word, uint32_t value,
                                       int64_t now) {
    const uint64_t overruns = b.audio.fifo.overruns;
    fifo_write_word(b, word, value, now);
    if (b.audio.fifo.overruns != overruns) timeline_overrun(b.timeline, now);
    timeline_fill(b, now);
}

uint32_t fifo_at(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until) {
    if (b.timeline.on) [[unlikely]]
        return fifo_read_seen(b, word, now, wait_until);
    return fifo_read_word(b, word, now, wait_until);
}
void fifo_set(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    if (b.timeline.on) [[unlikely]]
        return fifo_write_seen(b, word, value, now);
    fifo_write_word(b, word, value, now);
}
// When the WAV is all that takes the DAC's output, it takes the pairs in
// blocks.
void fifo_start(virtual_board& b) {
    const board_settings& s = b.settings;
    const bool wav_only = !b.view.dac_play;
    fifo_reset(b.audio.fifo, s.fifo_depth, s.fault.fifo_full, wav_only ? kDacBlock : 1);
}

uint32_t i2c_at(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until) {
    const uint32_t v = i2c_master_read(b.audio.i2c, word, now, b.effects);
    if (word == I2C_CMD_SR && (v & I2C_SR_TIP)) *wait_until = i2c_master_done_ns(b.audio.i2c);
    return v;
}
void i2c_set(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    i2c_master_write(b.audio.i2c, b.audio.bus, word, value, now, b.effects);
}
void i2c_start(virtual_board& b) {
    audio_side& a = b.audio;
    const board_faults& f = b.settings.fault;
    i2c_master_reset(a.i2c, f.i2c_busy);
    codec_reset(a.chip);
    i2c_bus_reset(a.bus, &a.chip, f.i2c_nack_from, f.i2c_nack_once);
}

// ---- the main bridge's memory, as the memory device maps it ----

uint32_t memory_at(virtual_board& b, unsigned word, int64_t, int64_t*) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    uint32_t v = 0;
    if (!mem.empty()) memcpy(&v, mem.data() + size_t(word) * 4, 4);
    return v;
}
void memory_set(virtual_board& b, unsigned word, uint32_t value, int64_t) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    if (!mem.empty()) memcpy(mem.data() + size_t(word) * 4, &value, 4);
}

// Each block answers its span, registers or not; the rest of the bridge
// window holds nothing. The FIFO comes first: it takes most accesses. The
// main-bridge window's last 64 MiB are the lightweight bridge's addresses:
// memory ends where the bridge begins.
constexpr std::array<bus_block, 5> kBlocks = {{
    {.regs = FIFO_REGS,
     .base = AUDIO_FIFO_PHYS,
     .span = AUDIO_FIFO_SPAN,
     .costs_bus_time = true,
     .side = bus_side::audio,
     .read = fifo_at,
     .write = fifo_set,
     .reset = fifo_start},
    {.regs = MIX_REGS,
     .base = VIP_MIX_PHYS,
     .span = VIP_MIX_SPAN,
     .costs_bus_time = true,
     .side = bus_side::video,
     .read = mixer_at,
     .write = mixer_set,
     .reset = mixer_start},
    {.regs = FR_REGS,
     .base = VIP_FRAME_READER0_PHYS,
     .span = VIP_FRAME_READER0_SPAN,
     .costs_bus_time = true,
     .side = bus_side::video,
     .read = frame_reader_at,
     .write = frame_reader_set,
     .write_time = frame_reader_time,
     .reset = frame_reader_start},
    {.regs = I2C_REGS,
     .base = OC_I2C_AUDIO_PHYS,
     .span = OC_I2C_AUDIO_SPAN,
     .costs_bus_time = true,
     .side = bus_side::audio,
     .read = i2c_at,
     .write = i2c_set,
     .reset = i2c_start},
    {.regs = {"memory", {}},
     .base = AXI_BASE,
     .span = HW_REGS_BASE - AXI_BASE,
     .costs_bus_time = false,
     .other_words = "word",
     .side = bus_side::memory,
     .read = memory_at,
     .write = memory_set},
}};

}  // namespace

const bus_block* bus_find(uint32_t phys) {
    if (phys & 3) return nullptr;
    for (const bus_block& blk : kBlocks)
        if (phys - blk.base < blk.span) return &blk;
    return nullptr;
}

void bus_reset(virtual_board& b) {
    for (const bus_block& blk : kBlocks) {
        if (!blk.reset) continue;
        const side_guard lock(b, blk.side);
        blk.reset(b);
    }
}

}  // namespace sim
