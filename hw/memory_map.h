// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Physical layout of the two bridge windows and the blocks inside them.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t HW_REGS_BASE = 0xFC000000;  // lightweight bridge
inline constexpr size_t HW_REGS_SPAN = 0x04000000;    // 64 MiB
inline constexpr uint32_t AXI_BASE = 0xC0000000;      // main bridge
inline constexpr size_t AXI_SPAN = 0x40000000;        // 1 GiB

// Byte offsets of the blocks inside the lightweight-bridge window.
inline constexpr uint32_t VIP_MIX_OFFSET = 0x3200000;
inline constexpr uint32_t VIP_FRAME_READER0_OFFSET = 0x3200100;
inline constexpr uint32_t AUDIO_FIFO_OFFSET = 0x3200200;
inline constexpr uint32_t OC_I2C_AUDIO_OFFSET = 0x3200220;

// The bytes each block decodes from its offset. An access past the block's
// registers but inside its span still reaches the block.
inline constexpr uint32_t VIP_MIX_SPAN = 0x100;
inline constexpr uint32_t VIP_FRAME_READER0_SPAN = 0x100;
inline constexpr uint32_t AUDIO_FIFO_SPAN = 0x20;
inline constexpr uint32_t OC_I2C_AUDIO_SPAN = 0x20;

inline constexpr uint32_t VIP_MIX_PHYS = HW_REGS_BASE + VIP_MIX_OFFSET;  // 0xFF200000
inline constexpr uint32_t VIP_FRAME_READER0_PHYS =
    HW_REGS_BASE + VIP_FRAME_READER0_OFFSET;                                       // 0xFF200100
inline constexpr uint32_t AUDIO_FIFO_PHYS = HW_REGS_BASE + AUDIO_FIFO_OFFSET;      // 0xFF200200
inline constexpr uint32_t OC_I2C_AUDIO_PHYS = HW_REGS_BASE + OC_I2C_AUDIO_OFFSET;  // 0xFF200220

// Frame buffers inside the main-bridge window (the frame reader uses the
// same offsets as its frame base addresses).
inline constexpr uint32_t FRAME0_OFFSET = 0;
inline constexpr uint32_t FRAME1_OFFSET = 0x800000;
inline constexpr int FRAME_WIDTH = 640;
inline constexpr int FRAME_HEIGHT = 480;
inline constexpr size_t FRAME_BYTES = 640 * 480 * 4;  // 1228800
