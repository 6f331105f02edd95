// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Audio codec registers, reached through the I2C master (hw/i2c_regs.h).
// A register has a 7-bit number and holds a 9-bit value; a write sends the
// register byte (number in bits 7..1, value bit 8 in bit 0), then the value's
// low byte.

#include <array>
#include <cstddef>
#include <cstdint>

// Bus addressing.
inline constexpr unsigned CODEC_I2C_ADDR = 0x1A;  // 7-bit
inline constexpr unsigned CODEC_I2C_WRITE = 0x34;
inline constexpr unsigned CODEC_I2C_READ = 0x35;

inline constexpr unsigned CODEC_REGISTERS = 128;  // numbers 0..127 on the bus
inline constexpr unsigned CODEC_VALUE_MASK = 0x1FF;

// Register numbers.
inline constexpr unsigned CODEC_LEFT_LINE_IN = 0;
inline constexpr unsigned CODEC_RIGHT_LINE_IN = 1;
inline constexpr unsigned CODEC_LEFT_LINE_OUT = 2;
inline constexpr unsigned CODEC_RIGHT_LINE_OUT = 3;
inline constexpr unsigned CODEC_ANALOG_PATH = 4;
inline constexpr unsigned CODEC_DIGITAL_PATH = 5;
inline constexpr unsigned CODEC_POWER_DOWN = 6;
inline constexpr unsigned CODEC_INTERFACE_FORMAT = 7;
inline constexpr unsigned CODEC_SAMPLING = 8;
inline constexpr unsigned CODEC_ACTIVE = 9;
inline constexpr unsigned CODEC_RESET = 15;  // any write resets every register

// The codec has registers 0..9 and 15; the other numbers answer nothing.
inline constexpr bool codec_register_exists(unsigned reg) {
    return reg <= CODEC_ACTIVE || reg == CODEC_RESET;
}

// Line-in registers (0, 1).
inline constexpr unsigned CODEC_LINE_IN_VOL_MASK = 0x3F;
inline constexpr unsigned CODEC_LINE_IN_MUTE = 0x80;
inline constexpr unsigned CODEC_LINE_IN_0DB = 0x17;

// Line-out registers (2, 3).
inline constexpr unsigned CODEC_LINE_OUT_VOL_MASK = 0x7F;

// Analogue path (register 4).
inline constexpr unsigned CODEC_ANALOG_MIC_BOOST = 0x01;
inline constexpr unsigned CODEC_ANALOG_MIC_MUTE = 0x02;
inline constexpr unsigned CODEC_ANALOG_INPUT_MIC = 0x04;  // clear: line input
inline constexpr unsigned CODEC_ANALOG_BYPASS = 0x08;
inline constexpr unsigned CODEC_ANALOG_DAC_SELECT = 0x10;
inline constexpr unsigned CODEC_ANALOG_SIDETONE = 0x20;

// Digital path (register 5).
inline constexpr unsigned CODEC_DIGITAL_ADC_HPF_OFF = 0x01;
inline constexpr unsigned CODEC_DIGITAL_DEEMPH_32K = 0x02;
inline constexpr unsigned CODEC_DIGITAL_DEEMPH_44K1 = 0x04;
inline constexpr unsigned CODEC_DIGITAL_DEEMPH_48K = 0x06;
inline constexpr unsigned CODEC_DIGITAL_DAC_SOFT_MUTE = 0x08;

// Interface active (register 9).
inline constexpr unsigned CODEC_ACTIVE_ON = 0x01;

// Sample-rate codes: the rates of the codec's ADC and DAC.
enum AUDIO_SAMPLE_RATE {
    RATE_ADC48K_DAC48K = 0,
    RATE_ADC48K_DAC8K = 1,
    RATE_ADC8K_DAC48K = 2,
    RATE_ADC8K_DAC8K = 3,
    RATE_ADC32K_DAC32K = 4,
    RATE_ADC96K_DAC96K = 5,
    RATE_ADC44K1_DAC44K1 = 6,
};

// Sampling control (register 8) by rate code: the rate field with 0x02,
// which is in every value.
struct codec_rate {
    unsigned sampling;
    uint32_t adc_hz;
    uint32_t dac_hz;
};
inline constexpr std::array<codec_rate, 7> CODEC_RATES{{
    {0x02, 48000, 48000},
    {0x06, 48000, 8000},
    {0x0A, 8000, 48000},
    {0x0E, 8000, 8000},
    {0x1A, 32000, 32000},
    {0x1E, 96000, 96000},
    {0x22, 44100, 44100},
}};

// The row of a sample-rate code. The driver writes code 0's value for a code
// outside the table, so that is the row such a code plays at.
inline constexpr const codec_rate& codec_rate_of(int SampleRate) {
    const bool known = SampleRate >= 0 && size_t(SampleRate) < CODEC_RATES.size();
    return CODEC_RATES[known ? size_t(SampleRate) : size_t(RATE_ADC48K_DAC48K)];
}
