#pragma once
// Audio codec model: 128 registers of 9 bits behind an I2C slave interface.
// A write is the register byte (number in bits 7..1, value bit 8 in bit 0)
// and the value byte; a read after a repeated start answers the value's low
// byte, then its bit 8.

#include <array>
#include <cstdint>
#include <optional>

#include "hw/codec_regs.h"

namespace sim {

struct codec {
    std::array<uint16_t, CODEC_REGISTERS> regs{};
    // I2C transaction state
    int write_phase = 0;  // 0: expects the register byte, 1: the value byte
    uint8_t reg_byte = 0;
    uint8_t pointer = 0;  // register the next read answers
    int read_phase = 0;   // 0: low byte, 1: bit 8
};

struct codec_write {
    uint8_t reg;
    uint16_t value;
};

void codec_reset(codec& c);
// A register write as it arrives over the bus (register 15 resets).
void codec_write_register(codec& c, unsigned reg, uint16_t value);

// The I2C side: a start addressed to the codec, then bytes.
void codec_i2c_start(codec& c, bool read);
// A byte written by the master; a complete register write is returned.
std::optional<codec_write> codec_i2c_write(codec& c, uint8_t byte);
uint8_t codec_i2c_read(codec& c);

struct dac_rate {
    uint32_t hz;
    bool known;  // false: a sampling-control value outside the table, played at 48 kHz
};
dac_rate codec_dac_rate(uint16_t sampling_control);
dac_rate codec_dac_rate(const codec& c);
bool codec_active(const codec& c);

}  // namespace sim
