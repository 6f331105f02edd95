// SPDX-License-Identifier: GPL-2.0-or-later
// The table of blocks: each row hands an access to its model's ops, under
// the lock of the side the model belongs to (the video thread's blocks, the
// audio side's, the memory device's). The FIFO's row goes through what the
// board makes of the program's feeding (audio_policy.h), which then hands
// the access to the model.

#include "sim/board/bus_blocks.h"

#include <array>
#include <mutex>

#include "hw/memory_map.h"
#include "sim/board/audio_policy.h"
#include "sim/board/virtual_board.h"

namespace sim {

namespace {

// Where each model is on the board.
mixer& mixer_of(virtual_board& b) {
    return b.video.mix;
}
frame_reader& frame_reader_of(virtual_board& b) {
    return b.video.fr;
}
i2c_master& i2c_master_of(virtual_board& b) {
    return b.audio.i2c;
}
virtual_memdev& memdev_of(virtual_board& b) {
    return b.memdev;
}

// A row's read and write: the model's own ops, on the model `Of` finds.
template <const auto& Ops, auto Of>
bus_answer read_of(virtual_board& b, unsigned word, int64_t now) {
    return Ops.read(Of(b), word, now, b.effects);
}
template <const auto& Ops, auto Of>
void write_of(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    Ops.write(Of(b), word, value, now, b.effects);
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
     .write = audio_fifo_write},
    {.regs = MIX_REGS,
     .base = VIP_MIX_PHYS,
     .span = VIP_MIX_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::video_mu,
     .read = read_of<MIXER_OPS, mixer_of>,
     .write = write_of<MIXER_OPS, mixer_of>},
    {.regs = FR_REGS,
     .base = VIP_FRAME_READER0_PHYS,
     .span = VIP_FRAME_READER0_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::video_mu,
     .read = read_of<FRAME_READER_OPS, frame_reader_of>,
     .write = write_of<FRAME_READER_OPS, frame_reader_of>,
     .write_time = frame_reader_write_time},
    {.regs = I2C_REGS,
     .base = OC_I2C_AUDIO_PHYS,
     .span = OC_I2C_AUDIO_SPAN,
     .costs_bus_time = true,
     .lock = &virtual_board::audio_mu,
     .read = read_of<I2C_MASTER_OPS, i2c_master_of>,
     .write = write_of<I2C_MASTER_OPS, i2c_master_of>},
    {.regs = {"memory", {}},
     .base = AXI_BASE,
     .span = HW_REGS_BASE - AXI_BASE,
     .costs_bus_time = false,
     .other_words = "word",
     .lock = &virtual_board::memdev_mu,
     .read = read_of<AXI_MEMORY_OPS, memdev_of>,
     .write = write_of<AXI_MEMORY_OPS, memdev_of>},
}};

}  // namespace

// The access path calls the FIFO's functions directly, under the audio
// side's lock, at the bus's cost (bus_access.cpp).
static_assert(kBlocks[0].read == audio_fifo_read && kBlocks[0].write == audio_fifo_write &&
              kBlocks[0].lock == &virtual_board::audio_mu && kBlocks[0].costs_bus_time &&
              !kBlocks[0].write_time);

const std::array<bus_block, BUS_BLOCKS> bus_table = kBlocks;

// The models are reset by name, with the run's settings, rather than from
// the table: a row is where a block answers, not how the board is made.
void bus_reset(virtual_board& b) {
    {
        const std::lock_guard lock(b.video_mu);
        mixer_reset(b.video.mix);
        frame_reader_reset(b.video.fr);
    }
    const std::lock_guard lock(b.audio_mu);
    audio_side& a = b.audio;
    const board_faults& f = b.settings.fault;
    audio_fifo_reset(b);
    a.i2c.bus = &a.bus;
    i2c_master_reset(a.i2c, f.i2c_busy);
    codec_reset(a.chip);
    i2c_bus_reset(a.bus, &a.chip, f.i2c_nack_from, f.i2c_nack_once);
}

}  // namespace sim
