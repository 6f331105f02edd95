// SPDX-License-Identifier: GPL-2.0-or-later
// What a guest driver gets wrong, as the models report it: one access of each
// kind through the bus, its events.csv row and the summary's count, and a
// strict board ending the run on the first.

#include "board_rig.h"
#include "hw/codec_regs.h"
#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/mixer_regs.h"
#include "tests/support/captures.h"

namespace {

// A codec register write as the driver makes it, polling each byte out.
void codec_write(volatile uint32_t* i2c, unsigned reg, unsigned value) {
    reg_write(i2c, I2C_PRESCALE_LO, 0x16);
    reg_write(i2c, I2C_PRESCALE_HI, 0);
    reg_write(i2c, I2C_CONTROL, I2C_CTRL_ENABLE);
    auto send = [&](uint32_t byte, uint32_t cmd) {
        reg_write(i2c, I2C_TXRX, byte);
        reg_write(i2c, I2C_CMD_SR, cmd);
        while (reg_read(i2c, I2C_CMD_SR) & I2C_SR_TIP) {
        }
    };
    send(CODEC_I2C_WRITE, I2C_CMD_START | I2C_CMD_WRITE);
    send(((reg << 1) & 0xFF) | ((value >> 8) & 1), I2C_CMD_WRITE);
    send(value & 0xFF, I2C_CMD_WRITE);
    reg_write(i2c, I2C_CMD_SR, I2C_CMD_STOP);
}

struct guest_case {
    const char* name;
    void (*access)(const board_rig& rig);
    const char* reg;    // events.csv reg column: the offset
    const char* value;  // value column: what was written, empty for a read
    const char* detail;
};

const guest_case kCases[] = {
    {"read of a write-only word",
     [](const board_rig& r) { reg_read(r.block(AUDIO_FIFO_PHYS), FIFO_CLEAR); }, "0x10", "",
     "fifo read 0x10 (clear): read of a write-only word"},
    {"write to a read-only word",
     [](const board_rig& r) { reg_write(r.block(AUDIO_FIFO_PHYS), FIFO_STATUS, 1); }, "0x14",
     "0x00000001", "fifo write 0x14 (status): write to a read-only word"},
    {"write to an unused word",
     [](const board_rig& r) { reg_write(r.block(VIP_FRAME_READER0_PHYS), 2, 0xAB); }, "0x08",
     "0x000000AB", "frame_reader write 0x08: access to an unused word"},
    {"access outside the block",
     [](const board_rig& r) { reg_read(r.block(OC_I2C_AUDIO_PHYS), I2C_REG_WORDS); }, "0x14", "",
     "i2c read 0x14: access outside the block's registers"},
    {"codec register that does not exist",
     [](const board_rig& r) { codec_write(r.block(OC_I2C_AUDIO_PHYS), 12, 0x155); }, "12", "0x155",
     "codec write register 12: write to a register the codec does not have"},
};

}  // namespace

TEST(GuestErrors, EachKindIsOneRowNamingBlockOffsetAndAccess) {
    for (const guest_case& c : kCases) {
        SCOPED_TRACE(c.name);
        board_rig rig;
        c.access(rig);
        rig.finish();
        const auto rows = events_of(read_events(rig.dir), "guest-error");
        ASSERT_EQ(rows.size(), 1u) << rig.file("events.csv");
        EXPECT_EQ(rows[0]["reg"], c.reg);
        EXPECT_EQ(rows[0]["value"], c.value);
        EXPECT_EQ(rows[0]["detail"], c.detail);
        const json_object summary = read_summary(rig.dir);
        EXPECT_EQ(summary["guest_errors"], 1);
        EXPECT_EQ(summary["bus_errors"], 0);
    }
}

// The wrong access changes nothing: the word written keeps its value, the
// codec register nothing, a read gives 0.
TEST(GuestErrors, TheAccessGoesNowhere) {
    board_rig rig;
    volatile uint32_t* mix = rig.block(VIP_MIX_PHYS);
    reg_write(mix, 1, 9);
    EXPECT_EQ(reg_read(mix, 1), 0u);
    reg_write(mix, MIX_WORDS, 9);
    EXPECT_EQ(reg_read(mix, MIX_WORDS), 0u);
    reg_write(rig.block(AUDIO_FIFO_PHYS), FIFO_LEVEL, 3);
    EXPECT_EQ(reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_LEVEL), 0u);
    codec_write(rig.block(OC_I2C_AUDIO_PHYS), 10, 0x1FF);
    rig.finish();
    EXPECT_EQ(rig.b->audio.chip.regs[10], 0u);
    const csv_table events = read_events(rig.dir);
    EXPECT_EQ(events_of(events, "guest-error").size(), 6u);
    EXPECT_TRUE(events_of(events, "codec").empty());
    EXPECT_EQ(read_summary(rig.dir)["guest_errors"], 6);
}

TEST(GuestErrorsDeathTest, AStrictBoardEndsTheRunOnTheFirstWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const death_test_folder folder;
    EXPECT_EXIT(
        {
            board_rig rig("strict=1");
            reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_LEFT);
            reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_RIGHT);
        },
        testing::ExitedWithCode(1),
        "^virtual board: guest error: fifo read 0x00 \\(left\\): read of a write-only word; "
        "strict=1 ends the run\n$");
}
