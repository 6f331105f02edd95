// SPDX-License-Identifier: GPL-2.0-or-later
// The I2C master driver: set-up read-backs, the bytes and exact register
// sequence of a codec write, the read path, and what a wait that runs out
// leaves behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/audio_control.h"
#include "tests/audio_control/codec_rig.h"

namespace {

std::string captured(void (*run)()) {
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(I2cMaster, WriteSendsAddressRegisterAndValueBytes) {
    struct {
        int reg, data;
        const char* traffic;
    } cases[] = {
        {15, 0x00, "S 34 1E 00 P"},    {8, 0x22, "S 34 10 22 P"}, {9, 0x01, "S 34 12 01 P"},
        {4, 0x1FF, "S 34 09 FF P"},     // value bit 8 rides in the register byte
        {0x81, 0x217, "S 34 02 17 P"},  // cut to register 1, value 0x17
        {0, -1, "S 34 01 FF P"},        // arithmetic shift: bit 8 set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reg " << c.reg << " data " << c.data);
        codec_rig f;
        EXPECT_EQ(oc_i2c_audio_wr_reg(c.reg, c.data), 1);
        EXPECT_EQ(i2c_traffic(f.bus.log), c.traffic);
    }
}

TEST(I2cMaster, WriteRegisterSequenceIsExact) {
    recording_bus bus;
    oc_i2c_audio_addr = bus.block_at(I2C_PHYS);
    // Each byte: one load still in progress, one done, one nack still set
    // from before, then acknowledged.
    bus.script[I2C_CMD_PHYS] = {0x02, 0x00, 0x80, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00};
    EXPECT_EQ(oc_i2c_audio_wr_reg(15, 0), 1);
    oc_i2c_audio_addr = nullptr;

    const uint32_t tx = I2C_TXRX_PHYS, cmd = I2C_CMD_PHYS;
    const std::vector<bus_access> want = {
        W(tx, 0x34),  W(cmd, 0x90), R(cmd, 0x02), R(cmd, 0x00), R(cmd, 0x80), R(cmd, 0x00),
        W(tx, 0x1E),  W(cmd, 0x10), R(cmd, 0x00), R(cmd, 0x00), W(tx, 0x00),  W(cmd, 0x10),
        R(cmd, 0x02), R(cmd, 0x02), R(cmd, 0x00), R(cmd, 0x00), W(cmd, 0x40),
    };
    EXPECT_EQ(bus.log, want);
}

TEST(I2cMaster, ReadCombinesTwoBytesAndPrintsTheValue) {
    // The codec answers register 7's low byte, then its bit 8; a second byte
    // with more bits set than bit 0 is scripted.
    struct {
        uint32_t second;
        const char* line;
    } cases[] = {
        {0x01, "[AUDIO] read audio reg[07] = 0142h\r\n"},
        {0xFE, "[AUDIO] read audio reg[07] = 0042h\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        codec_rig f;
        f.set_register(7, 0x100 | 0x42);
        if (c.second != 0x01) f.bus.script[I2C_TXRX_PHYS] = {0x42, c.second};
        static int result;
        EXPECT_EQ(captured([] { result = oc_i2c_audio_rd_reg(7); }), c.line);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(i2c_traffic(f.bus.log), "S 34 0E S 35 rd rdN P");
    }
}

TEST(I2cMaster, ReadWaitsOnlyForTheTransferOfReceivedBytes) {
    recording_bus bus;
    oc_i2c_audio_addr = bus.block_at(I2C_PHYS);
    // The three written bytes each take two loads; a received byte needs no
    // acknowledge, so a nack bit left set must not hold the read up.
    bus.script[I2C_CMD_PHYS] = {0, 0, 0, 0, 0, 0, 0x80, 0x80};
    bus.script[I2C_TXRX_PHYS] = {0x42, 0x01};
    testing::internal::CaptureStdout();
    EXPECT_EQ(oc_i2c_audio_rd_reg(7), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[AUDIO] read audio reg[07] = 0142h\r\n");
    oc_i2c_audio_addr = nullptr;

    const uint32_t tx = I2C_TXRX_PHYS, cmd = I2C_CMD_PHYS;
    const std::vector<bus_access> tail = {W(cmd, 0x20), R(cmd, 0x80), R(tx, 0x42), W(cmd, 0x28),
                                          R(cmd, 0x80), R(tx, 0x01),  W(cmd, 0x40)};
    ASSERT_GE(bus.log.size(), tail.size());
    EXPECT_EQ(bus.since(bus.log.size() - tail.size()), tail);
}

TEST(I2cMaster, SetUpWritesPrescalerAndControlThenReportsReadBacks) {
    const uint32_t lo = I2C_PHYS, hi = I2C_PHYS + 4, ctl = I2C_PHYS + 8;
    struct {
        uint32_t w0, w1, w2;
        const char* lines;
        bool reads_high;
    } cases[] = {
        {0x16, 0x00, 0x80,
         "\n prescale low byte set is success! \n\n prescale high byte set is success! \n\n I2C "
         "core is enabled! \n",
         true},
        {0x116, 0x100, 0x180,  // only the low byte counts
         "\n prescale low byte set is success! \n\n prescale high byte set is success! \n\n I2C "
         "core is enabled! \n",
         true},
        {0x16, 0x01, 0x80,
         "\n prescale low byte set is success! \n\n prescale high byte set is NG! \n\n I2C core is "
         "enabled! \n",
         true},
        {0x17, 0x00, 0x80, "\n prescale low byte set is NG! \n\n I2C core is enabled! \n", false},
        {0x00, 0x00, 0x00, "\n prescale low byte set is NG! \n\n I2C core is not enabled! \n",
         false},
        {0x16, 0x00, 0x81,
         "\n prescale low byte set is success! \n\n prescale high byte set is success! \n\n I2C "
         "core is not enabled! \n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w0 << " " << c.w1 << " " << c.w2);
        recording_bus bus;
        oc_i2c_audio_addr = bus.block_at(I2C_PHYS);
        bus.script[lo] = {c.w0};
        bus.script[hi] = {c.w1};
        bus.script[ctl] = {c.w2};
        EXPECT_EQ(captured(oc_i2c_audio_init), c.lines);
        oc_i2c_audio_addr = nullptr;

        std::vector<bus_access> want = {W(lo, 0x16), W(hi, 0), W(ctl, 0x80), R(lo, c.w0)};
        if (c.reads_high) want.push_back(R(hi, c.w1));
        want.push_back(R(ctl, c.w2));
        EXPECT_EQ(bus.log, want);
    }
}

// A wait gets OC_I2C_WAIT_POLLS loads: a transfer that ends on the last one
// still counts, one load later it does not.
TEST(I2cMaster, WaitBoundIsExactlyTheNumberOfStatusLoads) {
    for (unsigned busy : {OC_I2C_WAIT_POLLS - 1, OC_I2C_WAIT_POLLS}) {
        SCOPED_TRACE(busy);
        codec_rig f;
        // The address byte's transfer shows in progress for `busy` loads.
        f.bus.script[I2C_CMD_PHYS] = std::deque<uint32_t>(busy, I2C_SR_TIP);
        const int expected = busy < OC_I2C_WAIT_POLLS ? 1 : 0;
        EXPECT_EQ(oc_i2c_audio_wr_reg(9, 1), expected);
        if (expected == 0) {
            EXPECT_EQ(status_loads(f.bus.log), OC_I2C_WAIT_POLLS);
            EXPECT_EQ(i2c_traffic(f.bus.log), "S 34 P");
        }
    }
}

TEST(I2cMaster, GivingUpStopsSilentlyAndTheNextTransactionWorks) {
    struct {
        const char* name;
        bool busy;
        int nack_byte;  // 1-based written byte the codec refuses
        const char* traffic;
    } cases[] = {
        {"master stays busy", true, 0, "S 34 P"},
        {"address refused", false, 1, "S 34 P"},
        {"register byte refused", false, 2, "S 34 1E P"},
        {"value byte refused", false, 3, "S 34 1E 00 P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codec_rig f;
        f.stuck_busy(c.busy);
        if (c.nack_byte) f.nack_once(c.nack_byte);
        static int result;
        EXPECT_EQ(captured([] { result = oc_i2c_audio_wr_reg(15, 0); }), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(i2c_traffic(f.bus.log), c.traffic);
        EXPECT_EQ(f.bus.log.back(), W(I2C_CMD_PHYS, 0x40));
        EXPECT_TRUE(f.writes().empty());

        f.stuck_busy(false);
        const size_t mark = f.bus.log.size();
        EXPECT_EQ(oc_i2c_audio_wr_reg(8, 0x22), 1);
        EXPECT_EQ(i2c_traffic(f.bus.since(mark)), "S 34 10 22 P");
        EXPECT_EQ(f.writes(), (std::vector<codec_write>{{8, 0x22}}));
    }
}

TEST(I2cMaster, ReadThatGivesUpPrintsNothing) {
    struct {
        const char* name;
        int nack_byte;
        bool busy_on_receive;
        const char* traffic;
    } cases[] = {
        {"read address refused", 3, false, "S 34 0E S 35 P"},
        {"received byte never ends", 0, true, "S 34 0E S 35 rd P"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codec_rig f;
        f.set_register(7, 0x142);
        if (c.nack_byte) f.nack_once(c.nack_byte);
        // The three written bytes go out; the first read then hangs.
        f.busy_on_read = c.busy_on_receive;
        static int result;
        EXPECT_EQ(captured([] { result = oc_i2c_audio_rd_reg(7); }), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(i2c_traffic(f.bus.log), c.traffic);

        f.busy_on_read = false;
        f.stuck_busy(false);
        const size_t mark = f.bus.log.size();
        EXPECT_EQ(captured([] { result = oc_i2c_audio_rd_reg(7); }),
                  "[AUDIO] read audio reg[07] = 0142h\r\n");
        EXPECT_EQ(i2c_traffic(f.bus.since(mark)), "S 34 0E S 35 rd rdN P");
    }
}

}  // namespace
