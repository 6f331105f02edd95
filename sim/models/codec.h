// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Audio codec model: registers of 9 bits behind an I2C slave interface.
// A write is the register byte (number in bits 7..1, value bit 8 in bit 0)
// and the value byte; a read after a repeated start answers the value's low
// byte, then its bit 8. A complete write goes to codec_written; a write to a
// number the codec has no register for is a guest error and changes nothing.

#include <array>
#include <cstdint>

#include "hw/codec_regs.h"
#include "sim/models/effects.h"

namespace sim {

struct codec {
    std::array<uint16_t, CODEC_REGISTERS> regs{};
    // I2C transaction state
    int write_phase = 0;  // 0: expects the register byte, 1: the value byte
    uint8_t reg_byte = 0;
    uint8_t pointer = 0;  // register the next read answers
    int read_phase = 0;   // 0: low byte, 1: bit 8
};

// Register values after a reset (registers 0..9; the others read 0).
inline constexpr std::array<uint16_t, CODEC_ACTIVE + 1> CODEC_RESET_VALUES = {
    0x097, 0x097, 0x079, 0x079, 0x00A, 0x008, 0x09F, 0x00A, 0x000, 0x000};

void codec_reset(codec& c);
// A register write as it arrives over the bus (register 15 resets). Returns
// false, changing nothing, for a number the codec has no register for.
bool codec_write_register(codec& c, unsigned reg, uint16_t value);

// The I2C side: a start addressed to the codec, then bytes.
void codec_i2c_start(codec& c, bool read);
// A byte written by the master at board time `now`.
void codec_i2c_write(codec& c, uint8_t byte, int64_t now, const model_effects& fx);
uint8_t codec_i2c_read(codec& c);

struct dac_rate {
    uint32_t hz;
    bool known;  // false: a sampling-control value outside the table, played at 48 kHz
};
dac_rate codec_dac_rate(uint16_t sampling_control);
dac_rate codec_dac_rate(const codec& c);
bool codec_active(const codec& c);

}  // namespace sim
