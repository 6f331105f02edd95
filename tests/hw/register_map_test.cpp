// SPDX-License-Identifier: GPL-2.0-or-later
// The named register words shared by the drivers and the board models, held
// against the literal numbers of the register maps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "hw/codec_regs.h"
#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memory_map.h"
#include "hw/mixer_regs.h"

// The expected values are written out as numbers, because drivers and models that share a wrong
// constant would still agree with each other. Most register constants are word indexes, so the
// tests multiply them by 4 to compare them with the byte offsets of a register map. The later
// tests go from addresses to single bits and codec rates. The last one turns each block's table of
// rows into one line of text through listing, so that a missing, added or moved row shows up as a
// difference in the text.
TEST(RegisterMap, PhysicalLayout) {
    EXPECT_EQ(VIP_MIX_PHYS, 0xFF200000u);
    EXPECT_EQ(VIP_FRAME_READER0_PHYS, 0xFF200100u);
    EXPECT_EQ(AUDIO_FIFO_PHYS, 0xFF200200u);
    EXPECT_EQ(OC_I2C_AUDIO_PHYS, 0xFF200220u);
    // The sum needs 64 bits: 0xFC000000 + 0x04000000 is 0x100000000, which would wrap to 0 in 32.
    // The window therefore reaches the last 32-bit address.
    EXPECT_EQ(uint64_t(HW_REGS_BASE) + HW_REGS_SPAN, 0x100000000ull);
    EXPECT_EQ(AXI_SPAN, 0x40000000u);
    // One frame is 640 * 480 pixels of 4 bytes, 1228800 in all, so a frame at offset 0 ends well
    // before the second one at 0x800000.
    EXPECT_EQ(FRAME_BYTES, 1228800u);
    EXPECT_EQ(FRAME1_OFFSET, 0x800000u);
    // Each block's span ends where the next block begins.
    EXPECT_EQ(VIP_MIX_OFFSET + VIP_MIX_SPAN, VIP_FRAME_READER0_OFFSET);
    EXPECT_EQ(VIP_FRAME_READER0_OFFSET + VIP_FRAME_READER0_SPAN, AUDIO_FIFO_OFFSET);
    EXPECT_EQ(AUDIO_FIFO_OFFSET + AUDIO_FIFO_SPAN, OC_I2C_AUDIO_OFFSET);
    EXPECT_EQ(VIP_MIX_SPAN, 0x100u);
    EXPECT_EQ(VIP_FRAME_READER0_SPAN, 0x100u);
    EXPECT_EQ(AUDIO_FIFO_SPAN, 0x20u);
    EXPECT_EQ(OC_I2C_AUDIO_SPAN, 0x20u);
}

TEST(RegisterMap, MixerAndFrameReaderWords) {
    EXPECT_EQ(4 * MIX_LAYER1_X, 0x08u);
    EXPECT_EQ(4 * MIX_LAYER1_Y, 0x0Cu);
    EXPECT_EQ(4 * MIX_LAYER1_ENABLE, 0x10u);
    EXPECT_EQ(4 * MIX_LAYER2_X, 0x14u);
    EXPECT_EQ(4 * MIX_LAYER2_Y, 0x18u);
    EXPECT_EQ(4 * MIX_LAYER2_ENABLE, 0x1Cu);
    EXPECT_EQ(4 * FR_ACTIVE_FRAME, 0x0Cu);
    // A frame's register is the frame's first word plus the field's index within the frame.
    // FR_FRAME0 + FR_BASE is word 4 and FR_FRAME1 + FR_BASE is word 11, so the same field lies 7
    // words, or 0x1C bytes, further on in the second frame.
    EXPECT_EQ(4 * (FR_FRAME0 + FR_BASE), 0x10u);
    EXPECT_EQ(4 * (FR_FRAME0 + FR_INTERLACE), 0x28u);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_BASE), 0x2Cu);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_WIDTH), 0x3Cu);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_INTERLACE), 0x44u);
}

TEST(RegisterMap, AudioWords) {
    EXPECT_EQ(4 * FIFO_RIGHT, 0x04u);
    EXPECT_EQ(4 * FIFO_LEVEL, 0x08u);
    EXPECT_EQ(4 * FIFO_DEPTH, 0x0Cu);
    EXPECT_EQ(4 * FIFO_CLEAR, 0x10u);
    EXPECT_EQ(4 * FIFO_STATUS, 0x14u);
    EXPECT_EQ(4 * I2C_CONTROL, 0x08u);
    EXPECT_EQ(4 * I2C_CMD_SR, 0x10u);
    // Command bits are combined into a single write, so the sums are checked as the command
    // register receives them.
    EXPECT_EQ(I2C_CMD_START | I2C_CMD_WRITE, 0x90u);
    EXPECT_EQ(I2C_CMD_READ | I2C_CMD_NACK, 0x28u);
}

TEST(RegisterMap, CodecAddressAndRegisters) {
    EXPECT_EQ(CODEC_I2C_ADDR, 0x1Au);
    EXPECT_EQ(CODEC_I2C_WRITE, 0x34u);
    EXPECT_EQ(CODEC_I2C_READ, 0x35u);
    // An I2C address has seven bits and is sent shifted left, with the direction in bit 0: 0x1A
    // becomes 0x34 for a write and 0x35 for a read.
    EXPECT_EQ(CODEC_I2C_ADDR << 1, CODEC_I2C_WRITE);
    EXPECT_EQ(CODEC_I2C_WRITE | 1, CODEC_I2C_READ);
    // 128 registers need seven bits of number and the mask leaves nine bits of value, which
    // together fill 16 bits.
    EXPECT_EQ(CODEC_REGISTERS, 128u);
    EXPECT_EQ(CODEC_VALUE_MASK, 0x1FFu);

    const unsigned regs[] = {
        CODEC_LEFT_LINE_IN, CODEC_RIGHT_LINE_IN, CODEC_LEFT_LINE_OUT, CODEC_RIGHT_LINE_OUT,
        CODEC_ANALOG_PATH,  CODEC_DIGITAL_PATH,  CODEC_POWER_DOWN,    CODEC_INTERFACE_FORMAT,
        CODEC_SAMPLING,     CODEC_ACTIVE,        CODEC_RESET};
    // The numbers run from 0 to 9 and then jump to 15 for the reset register.
    const unsigned want[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(regs[i], want[i]) << i;
    // The whole seven-bit range is tried, so the gap from 10 to 14 and everything above 15 must be
    // reported as absent.
    for (unsigned r = 0; r < 128; ++r) EXPECT_EQ(codec_register_exists(r), r <= 9 || r == 15) << r;
}

TEST(RegisterMap, CodecFields) {
    EXPECT_EQ(CODEC_LINE_IN_VOL_MASK, 0x3Fu);
    EXPECT_EQ(CODEC_LINE_IN_MUTE, 0x80u);
    EXPECT_EQ(CODEC_LINE_IN_0DB, 0x17u);
    EXPECT_EQ(CODEC_LINE_OUT_VOL_MASK, 0x7Fu);
    EXPECT_EQ(CODEC_ANALOG_MIC_BOOST, 0x01u);
    EXPECT_EQ(CODEC_ANALOG_MIC_MUTE, 0x02u);
    EXPECT_EQ(CODEC_ANALOG_INPUT_MIC, 0x04u);
    EXPECT_EQ(CODEC_ANALOG_BYPASS, 0x08u);
    EXPECT_EQ(CODEC_ANALOG_DAC_SELECT, 0x10u);
    EXPECT_EQ(CODEC_ANALOG_SIDETONE, 0x20u);
    EXPECT_EQ(CODEC_DIGITAL_ADC_HPF_OFF, 0x01u);
    EXPECT_EQ(CODEC_DIGITAL_DEEMPH_32K, 0x02u);
    EXPECT_EQ(CODEC_DIGITAL_DEEMPH_44K1, 0x04u);
    // De-emphasis is a two-bit field and not two switches: the 48K value is the 32K and 44K1 bits
    // together, so code has to compare the whole field.
    EXPECT_EQ(CODEC_DIGITAL_DEEMPH_48K, 0x06u);
    EXPECT_EQ(CODEC_DIGITAL_DAC_SOFT_MUTE, 0x08u);
    EXPECT_EQ(CODEC_ACTIVE_ON, 0x01u);
}

TEST(RegisterMap, CodecRates) {
    // The sampling member is the complete register value, and field is the same value without the
    // 0x02 that every row carries.
    struct row {
        int code;
        unsigned sampling;
        unsigned field;
        uint32_t adc_hz, dac_hz;
    };
    const row rows[] = {
        {RATE_ADC48K_DAC48K, 0x02, 0x00, 48000, 48000},
        {RATE_ADC48K_DAC8K, 0x06, 0x04, 48000, 8000},
        {RATE_ADC8K_DAC48K, 0x0A, 0x08, 8000, 48000},
        {RATE_ADC8K_DAC8K, 0x0E, 0x0C, 8000, 8000},
        {RATE_ADC32K_DAC32K, 0x1A, 0x18, 32000, 32000},
        {RATE_ADC96K_DAC96K, 0x1E, 0x1C, 96000, 96000},
        {RATE_ADC44K1_DAC44K1, 0x22, 0x20, 44100, 44100},
    };
    // A different size must stop the test here, since the loop indexes CODEC_RATES by the rows
    // below.
    ASSERT_EQ(CODEC_RATES.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        // Each rate code has to equal its position, because CODEC_RATES is indexed in the same
        // order.
        EXPECT_EQ(r.code, int(i));
        const codec_rate& c = CODEC_RATES[i];
        EXPECT_EQ(c.sampling, r.sampling) << i;
        // For example, the 44.1 kHz row has field 0x20, and 0x20 + 0x02 gives 0x22.
        EXPECT_EQ(c.sampling, r.field + 0x02) << i;
        EXPECT_EQ(c.adc_hz, r.adc_hz) << i;
        EXPECT_EQ(c.dac_hz, r.dac_hz) << i;
    }
}

// A block's rows by byte offset: "0x14 status r" (r, w, rw or -), with a
// write's own name after a slash.
template <size_t N>
std::string listing(std::array<reg_word_row, N> rows) {
    // Sorting makes the text independent of the order in which the table was written. The array
    // was passed by value, so the shared table keeps its own order.
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.word < b.word; });
    // Indexed by the numeric value of the row's access, so the order of these strings must follow
    // that enumeration.
    static constexpr const char* kAccess[] = {"-", "r", "w", "rw"};
    std::string out;
    for (const reg_word_row& r : rows) {
        char line[80];
        // The names are printed by length, so they need no terminating zero. Word 3 of the I2C
        // block, read as receive and written as transmit, comes out as "0x0C receive/transmit rw".
        snprintf(line, sizeof line, "%s0x%02X %.*s%s%.*s %s", out.empty() ? "" : " | ", 4 * r.word,
                 int(r.name.size()), r.name.data(), r.write_name.empty() ? "" : "/",
                 int(r.write_name.size()), r.write_name.data(), kAccess[int(r.access)]);
        out.append(line);
    }
    return out;
}

TEST(RegisterMap, WordRows) {
    struct block {
        std::string rows;
        unsigned words;
        const char* want;
        unsigned want_words;
    };
    const block blocks[] = {
        {listing(MIX_WORD_ROWS), MIX_WORDS,
         "0x00 control rw | 0x08 layer1_x rw | 0x0C layer1_y rw | 0x10 layer1_enable rw | "
         "0x14 layer2_x rw | 0x18 layer2_y rw | 0x1C layer2_enable rw",
         8},
        {listing(FR_WORD_ROWS), FR_REG_WORDS,
         "0x00 control rw | 0x0C active_frame rw | 0x10 frame0_base rw | 0x14 frame0_words rw | "
         "0x18 frame0_cycles rw | 0x1C frame0_unused - | 0x20 frame0_width rw | "
         "0x24 frame0_height rw | 0x28 frame0_interlace rw | 0x2C frame1_base rw | "
         "0x30 frame1_words rw | 0x34 frame1_cycles rw | 0x38 frame1_unused - | "
         "0x3C frame1_width rw | 0x40 frame1_height rw | 0x44 frame1_interlace rw",
         18},
        {listing(FIFO_WORD_ROWS), FIFO_REG_WORDS,
         "0x00 left w | 0x04 right w | 0x08 level r | 0x0C depth r | 0x10 clear w | "
         "0x14 status r",
         6},
        {listing(I2C_WORD_ROWS), I2C_REG_WORDS,
         "0x00 prescale_lo rw | 0x04 prescale_hi rw | 0x08 control rw | "
         "0x0C receive/transmit rw | 0x10 status/command rw",
         5},
    };
    for (const block& b : blocks) {
        EXPECT_EQ(b.rows, b.want);
        // The word count includes gaps that have no row: the mixer lists 7 rows but spans 8 words,
        // since 0x04 is absent, and the frame reader lists 16 rows in 18 words.
        EXPECT_EQ(b.words, b.want_words) << b.want;
    }
}
