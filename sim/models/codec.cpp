#include "sim/models/codec.h"

namespace sim {

namespace {

// Values the codec's registers take after a reset.
constexpr std::array<uint16_t, 10> kResetValues = {0x097, 0x097, 0x079, 0x079, 0x00A,
                                                   0x008, 0x09F, 0x00A, 0x000, 0x000};

}  // namespace

void codec_reset(codec& c) {
    c.regs.fill(0);
    for (size_t i = 0; i < kResetValues.size(); ++i) c.regs[i] = kResetValues[i];
    c.write_phase = 0;
    c.read_phase = 0;
}

void codec_write_register(codec& c, unsigned reg, uint16_t value) {
    reg &= CODEC_REGISTERS - 1;
    value &= CODEC_VALUE_MASK;
    if (reg == CODEC_RESET) {
        const int phase = c.write_phase;
        const uint8_t pointer = c.pointer;
        codec_reset(c);
        c.write_phase = phase;
        c.pointer = pointer;
        return;
    }
    c.regs[reg] = value;
}

void codec_i2c_start(codec& c, bool read) {
    if (read)
        c.read_phase = 0;
    else
        c.write_phase = 0;
}

std::optional<codec_write> codec_i2c_write(codec& c, uint8_t byte) {
    if (c.write_phase == 0) {
        c.reg_byte = byte;
        c.pointer = byte >> 1;
        c.write_phase = 1;
        return std::nullopt;
    }
    c.write_phase = 0;
    const codec_write w{uint8_t(c.reg_byte >> 1), uint16_t(((c.reg_byte & 1) << 8) | byte)};
    codec_write_register(c, w.reg, w.value);
    return w;
}

uint8_t codec_i2c_read(codec& c) {
    const uint16_t value = c.regs[c.pointer & (CODEC_REGISTERS - 1)];
    const uint8_t byte = c.read_phase == 0 ? uint8_t(value & 0xFF) : uint8_t((value >> 8) & 1);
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
