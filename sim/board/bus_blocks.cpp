// SPDX-License-Identifier: GPL-2.0-or-later
// The table of blocks: each row hands an access to its model, under the
// lock of the side the model belongs to (the video thread's blocks, the
// audio side's, the memory device's).

#include "sim/board/bus_blocks.h"

#include <array>
#include <cstring>
#include <mutex>

#include "hw/memory_map.h"
#include "sim/board/audio_policy.h"
#include "sim/board/virtual_board.h"

namespace sim {

namespace {

// ---- the mixer and the frame reader ----

bus_answer mixer_at(virtual_board& b, unsigned word, int64_t) {
    return {mixer_read(b.video.mix, word, b.effects)};
}
void mixer_set(virtual_board& b, unsigned word, uint32_t value, int64_t) {
    mixer_write(b.video.mix, word, value, b.effects);
}
void mixer_start(virtual_board& b) {
    mixer_reset(b.video.mix);
}

bus_answer frame_reader_at(virtual_board& b, unsigned word, int64_t) {
    return {frame_reader_read(b.video.fr, word, b.effects)};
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

// ---- the I2C master, with the bus and codec behind it (the FIFO: audio_policy.cpp) ----

bus_answer i2c_at(virtual_board& b, unsigned word, int64_t now) {
    const uint32_t v = i2c_master_read(b.audio.i2c, word, now, b.effects);
    if (word == I2C_CMD_SR && (v & I2C_SR_TIP)) return {v, i2c_master_done_ns(b.audio.i2c)};
    return {v};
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

bus_answer memory_at(virtual_board& b, unsigned word, int64_t) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    uint32_t v = 0;
    if (!mem.empty()) memcpy(&v, mem.data() + size_t(word) * 4, 4);
    return {v};
}
void memory_set(virtual_board& b, unsigned word, uint32_t value, int64_t) {
    const std::span<uint8_t> mem = memdev_axi_memory(b.memdev);
    if (!mem.empty()) memcpy(mem.data() + size_t(word) * 4, &value, 4);
}

// Each block answers its span, registers or not; the rest of the bridge
// window holds nothing. The FIFO comes first: it takes most accesses. The
// main-bridge window's last 64 MiB are the lightweight bridge's addresses:
// memory ends where the bridge begins.
constexpr std::array<bus_block, BUS_BLOCKS> kBlocks = {{
    {.regs = FIFO_REGS,
     .base = AUDIO_FIFO_PHYS,
     .span = AUDIO_FIFO_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::audio_mu,
     .read = audio_fifo_read,
     .write = audio_fifo_write,
     .reset = audio_fifo_reset},
    {.regs = MIX_REGS,
     .base = VIP_MIX_PHYS,
     .span = VIP_MIX_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::video_mu,
     .read = mixer_at,
     .write = mixer_set,
     .reset = mixer_start},
    {.regs = FR_REGS,
     .base = VIP_FRAME_READER0_PHYS,
     .span = VIP_FRAME_READER0_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::video_mu,
     .read = frame_reader_at,
     .write = frame_reader_set,
     .write_time = frame_reader_time,
     .reset = frame_reader_start},
    {.regs = I2C_REGS,
     .base = OC_I2C_AUDIO_PHYS,
     .span = OC_I2C_AUDIO_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::audio_mu,
     .read = i2c_at,
     .write = i2c_set,
     .reset = i2c_start},
    {.regs = {"memory", {}},
     .base = AXI_BASE,
     .span = HW_REGS_BASE - AXI_BASE,
     .costs_bus_time = false,
     .other_words = "word",
     .lock = &virtual_board::memdev_mu,
     .read = memory_at,
     .write = memory_set},
}};

}  // namespace

// The access path calls the FIFO's functions directly (bus_access.cpp).
static_assert(kBlocks[0].read == audio_fifo_read && kBlocks[0].write == audio_fifo_write);

const std::array<bus_block, BUS_BLOCKS> bus_table = kBlocks;

void bus_reset(virtual_board& b) {
    for (const bus_block& blk : kBlocks) {
        if (!blk.reset) continue;
        const std::lock_guard lock(b.*blk.lock);
        blk.reset(b);
    }
}

}  // namespace sim
