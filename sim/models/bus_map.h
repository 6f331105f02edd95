// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which model answers which physical address, and the names of the
// registers for the trace.

#include <cstdint>
#include <string_view>

#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memory_map.h"
#include "hw/mixer_regs.h"
#include "sim/models/effects.h"

namespace sim {

struct bus_target {
    block_id block = block_id::none;
    unsigned word = 0;  // register word within the block (byte offset / 4 for memory)
};

struct block_range {
    block_id block;
    uint32_t base;
    uint32_t span;  // bytes
};

// Each block answers its span, registers or not (a word past its registers
// is the block's to report); the rest of the bridge window holds nothing.
// The FIFO comes first: it takes most accesses.
inline constexpr block_range kBlocks[] = {
    {block_id::fifo, AUDIO_FIFO_PHYS, AUDIO_FIFO_SPAN},
    {block_id::mixer, VIP_MIX_PHYS, VIP_MIX_SPAN},
    {block_id::frame_reader, VIP_FRAME_READER0_PHYS, VIP_FRAME_READER0_SPAN},
    {block_id::i2c, OC_I2C_AUDIO_PHYS, OC_I2C_AUDIO_SPAN},
};

// An address that is not 4-byte aligned, or that no model answers, decodes
// to block_id::none: a bus error. Inline: every register access decodes.
inline bus_target bus_decode(uint32_t phys) {
    if (phys & 3) return {};
    for (const auto& b : kBlocks) {
        if (phys - b.base < b.span) return {b.block, (phys - b.base) / 4};
    }
    // The main-bridge window's last 64 MiB are the lightweight bridge's
    // addresses: memory ends where the bridge begins.
    if (phys - AXI_BASE < HW_REGS_BASE - AXI_BASE) return {block_id::memory, (phys - AXI_BASE) / 4};
    return {};
}

// True for the register blocks behind the lightweight bridge.
bool bus_is_register_block(block_id b);

std::string_view block_name(block_id b);
// Name of a register as read or as written (some words differ).
std::string_view register_name(block_id b, unsigned word, bool is_write);

}  // namespace sim
