// The named register words shared by the drivers and the board models, held
// against the literal numbers of the register maps.

#include <gtest/gtest.h>

#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memory_map.h"
#include "hw/mixer_regs.h"

TEST(RegisterMap, PhysicalLayout) {
    EXPECT_EQ(VIP_MIX_PHYS, 0xFF200000u);
    EXPECT_EQ(VIP_FRAME_READER0_PHYS, 0xFF200100u);
    EXPECT_EQ(AUDIO_FIFO_PHYS, 0xFF200200u);
    EXPECT_EQ(OC_I2C_AUDIO_PHYS, 0xFF200220u);
    EXPECT_EQ(uint64_t(HW_REGS_BASE) + HW_REGS_SPAN, 0x100000000ull);
    EXPECT_EQ(AXI_SPAN, 0x40000000u);
    EXPECT_EQ(FRAME_BYTES, 1228800u);
    EXPECT_EQ(FRAME1_OFFSET, 0x800000u);
}

TEST(RegisterMap, MixerAndFrameReaderWords) {
    EXPECT_EQ(4 * MIX_LAYER1_X, 0x08u);
    EXPECT_EQ(4 * MIX_LAYER1_Y, 0x0Cu);
    EXPECT_EQ(4 * MIX_LAYER1_ENABLE, 0x10u);
    EXPECT_EQ(4 * MIX_LAYER2_X, 0x14u);
    EXPECT_EQ(4 * MIX_LAYER2_Y, 0x18u);
    EXPECT_EQ(4 * MIX_LAYER2_ENABLE, 0x1Cu);
    EXPECT_EQ(4 * FR_ACTIVE_FRAME, 0x0Cu);
    EXPECT_EQ(4 * (FR_FRAME0 + FR_BASE), 0x10u);
    EXPECT_EQ(4 * (FR_FRAME0 + FR_INTERLACE), 0x28u);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_BASE), 0x2Cu);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_WIDTH), 0x3Cu);
    EXPECT_EQ(4 * (FR_FRAME1 + FR_INTERLACE), 0x44u);
}

TEST(RegisterMap, AudioWords) {
    EXPECT_EQ(4 * FIFO_RIGHT, 0x04u);
    EXPECT_EQ(4 * FIFO_CLEAR, 0x10u);
    EXPECT_EQ(4 * FIFO_STATUS, 0x14u);
    EXPECT_EQ(4 * I2C_CONTROL, 0x08u);
    EXPECT_EQ(4 * I2C_CMD_SR, 0x10u);
    EXPECT_EQ(I2C_CMD_START | I2C_CMD_WRITE, 0x90u);
    EXPECT_EQ(I2C_CMD_READ | I2C_CMD_NACK, 0x28u);
    EXPECT_EQ(CODEC_I2C_ADDR << 1, CODEC_I2C_WRITE);
    EXPECT_EQ(CODEC_I2C_WRITE | 1, CODEC_I2C_READ);
}
