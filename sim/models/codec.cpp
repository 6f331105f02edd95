// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/codec.h"

namespace sim {

namespace {

// Clearing comes first because the reset table covers only the lowest registers; those above it
// would otherwise keep what was last written.
void reset_registers(codec& c) {
    c.regs.fill(0);
    for (size_t i = 0; i < CODEC_RESET_VALUES.size(); ++i) c.regs[i] = CODEC_RESET_VALUES[i];
}

}  // namespace

// `reg_byte` and `pointer` keep their old values. With the write phase at 0, the next byte written
// is taken as a register byte and replaces both.
void codec_reset(codec& c) {
    reset_registers(c);
    c.write_phase = 0;
    c.read_phase = 0;
}

bool codec_write_register(codec& c, unsigned reg, uint16_t value) {
    // The mask keeps the index inside `regs`, which relies on CODEC_REGISTERS being a power of
    // two.
    reg &= CODEC_REGISTERS - 1;
    value &= CODEC_VALUE_MASK;
    if (!codec_register_exists(reg)) return false;
    if (reg == CODEC_RESET) {
        // The registers and a read under way; the register pointer stays.
        reset_registers(c);
        c.read_phase = 0;
    } else {
        c.regs[reg] = value;
    }
    return true;
}

void codec_i2c_start(codec& c, bool read) {
    if (read)
        c.read_phase = 0;
    else
        c.write_phase = 0;
}

void codec_i2c_write(codec& c, uint8_t byte, int64_t now, const model_effects& fx) {
    if (c.write_phase == 0) {
        c.reg_byte = byte;
        // The pointer moves on the first byte alone, so a master can send just the register byte,
        // then a read start, to read that register.
        c.pointer = byte >> 1;
        c.write_phase = 1;
        return;
    }
    c.write_phase = 0;
    // Bytes 0x0F, 0x01 give register 7 (0x0F >> 1) and value 0x101, bit 0 of the first byte
    // becoming bit 8.
    const codec_write w{uint8_t(c.reg_byte >> 1), uint16_t(((c.reg_byte & 1) << 8) | byte)};
    if (codec_write_register(c, w.reg, w.value))
        fx.codec_written(fx.ctx, w, now);
    else
        fx.guest_error(fx.ctx, {"codec", {}, w.reg, true, w.value, guest_fault::no_register});
}

uint8_t codec_i2c_read(codec& c) {
    const uint16_t value = c.regs[c.pointer & (CODEC_REGISTERS - 1)];
    const uint8_t byte = c.read_phase == 0 ? uint8_t(value & 0xFF) : uint8_t((value >> 8) & 1);
    // The pointer does not advance, so a longer read repeats the same two bytes.
    c.read_phase ^= 1;
    return byte;
}

dac_rate codec_dac_rate(uint16_t sampling_control) {
    // The ADC half of the value does not change what the DAC plays.
    for (const auto& r : CODEC_RATES)
        if (r.sampling == sampling_control) return {r.dac_hz, true};
    return {CODEC_RATES[RATE_ADC48K_DAC48K].dac_hz, false};
}

dac_rate codec_dac_rate(const codec& c) {
    return codec_dac_rate(c.regs[CODEC_SAMPLING]);
}

bool codec_active(const codec& c) {
    return (c.regs[CODEC_ACTIVE] & CODEC_ACTIVE_ON) != 0;
}

}  // namespace sim
