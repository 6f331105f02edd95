// SPDX-License-Identifier: GPL-2.0-or-later
// Sample FIFO, I2C master, I2C bus and codec models against their
// register maps and timing.

#include <gtest/gtest.h>

#include <vector>

#include "hw/fifo_regs.h"
#include "hw/i2c_regs.h"
#include "sim/models/codec.h"
#include "sim/models/i2c_bus.h"
#include "sim/models/i2c_master.h"
#include "sim/models/sample_fifo.h"
#include "tests/sim/effects_recorder.h"

using namespace sim;

namespace {

using recorded_dac = effects_recorder;

// Model times are in nanoseconds, so this is one millisecond.
constexpr int64_t kMs = 1000000;

// Writes one stereo pair, left half first. A negative sample goes in as its 16-bit pattern, so -1
// is written as 0xFFFF.
void push(sample_fifo& f, int16_t l, int16_t r, int64_t now, const model_effects& s) {
    fifo_write(f, FIFO_LEFT, uint16_t(l), now, s);
    fifo_write(f, FIFO_RIGHT, uint16_t(r), now, s);
}

}  // namespace

TEST(SampleFifo, FillsToItsDepthAndReportsFull) {
    recorded_dac dac;
    const model_effects s = dac.fx();
    sample_fifo f;
    fifo_reset(f, 4, false);
    EXPECT_EQ(fifo_read(f, FIFO_DEPTH, 0, s), 4u);
    for (int i = 0; i < 4; ++i) {
        // Looked at before each push, so the full bit must appear with the fourth pair and not
        // already with the third.
        EXPECT_EQ(fifo_read(f, FIFO_STATUS, 0, s) & FIFO_STATUS_FULL, 0u);
        push(f, int16_t(i), int16_t(-i), 0, s);
    }
    EXPECT_EQ(fifo_read(f, FIFO_STATUS, 0, s), FIFO_STATUS_FULL);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 0, s), 4u);
    push(f, 9, 9, 0, s);  // while full: lost
    // A lost pair counts as one overrun, although it took two register writes.
    EXPECT_EQ(f.overruns, 1u);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 0, s), 4u);
    // Clearing takes 1 in bit 0 only; afterwards pairs go in again.
    fifo_write(f, FIFO_CLEAR, 0, 0, s);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 0, s), 4u);
    EXPECT_TRUE(dac.clears.empty());
    // The time 7 has no meaning of its own; it is there to be found again in the recorded clear.
    fifo_write(f, FIFO_CLEAR, 1, 7, s);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 0, s), 0u);
    EXPECT_EQ(dac.clears, std::vector<int64_t>{7});
    push(f, 1, 2, 0, s);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 0, s), 1u);
    EXPECT_TRUE(dac.played.empty()) << "the DAC was never started";
}

TEST(SampleFifo, TheDacTakesOnePairPerSamplePeriodInOrder) {
    recorded_dac dac;
    const model_effects s = dac.fx();
    sample_fifo f;
    fifo_reset(f, 8, false);
    for (int i = 0; i < 8; ++i) push(f, int16_t(i), int16_t(100 + i), 0, s);
    fifo_set_dac(f, 0, true, 1000, s);  // one pair a millisecond
    // The first pair is due a whole period after the start, at 1 ms and not at 0.
    EXPECT_EQ(fifo_next_take_ns(f), 1 * kMs);
    // One nanosecond before the tick all 8 pairs are still there; at the tick itself one has gone.
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 1 * kMs - 1, s), 8u);
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 1 * kMs, s), 7u);
    // The ticks at 1 to 5 ms have taken five pairs, leaving 8 - 5 = 3. The odd half millisecond
    // takes nothing.
    EXPECT_EQ(fifo_read(f, FIFO_LEVEL, 5 * kMs + 500000, s), 3u);
    ASSERT_EQ(dac.played.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dac.played[size_t(i)], (sample_pair{int16_t(i), int16_t(100 + i)}));
    EXPECT_EQ(dac.rates.back(), 1000u);
    // A rate change starts a new period grid from that moment.
    fifo_set_dac(f, 6 * kMs, true, 500, s);
    // The tick at 6 ms falls at the moment of the change and still belongs to the old grid, so a
    // sixth pair has been played.
    EXPECT_EQ(dac.played.size(), 6u);
    // At 500 Hz a period is 2 ms, counted from the change: 6 + 2 = 8 ms.
    EXPECT_EQ(fifo_next_take_ns(f), 8 * kMs);
    fifo_advance(f, 8 * kMs, s);
    EXPECT_EQ(dac.rates.back(), 500u);
    // A stopped DAC takes nothing and never frees a place.
    fifo_set_dac(f, 8 * kMs, false, 500, s);
    fifo_advance(f, 100 * kMs, s);
    // Seven of the eight pairs were played by 8 ms. The last one stays queued for the 92 ms that
    // follow the stop.
    EXPECT_EQ(dac.played.size(), 7u);
    // INT64_MAX stands for no take being due.
    EXPECT_EQ(fifo_next_take_ns(f), INT64_MAX);
}

// A spell is counted only when a push ends it, so silence before the first push or after the last
// one is no underrun.
TEST(SampleFifo, ADrySpellBetweenPushesIsOneUnderrunWithItsStartAndLength) {
    recorded_dac dac;
    const model_effects s = dac.fx();
    sample_fifo f;
    fifo_reset(f, 8, false);
    fifo_set_dac(f, 0, true, 1000, s);
    fifo_advance(f, 50 * kMs, s);  // empty before the first push: not an underrun
    push(f, 1, 1, 50 * kMs, s);
    push(f, 2, 2, 50 * kMs, s);
    // Taken at 51 and 52 ms; dry from the tick at 53 ms until the push at 60.5.
    fifo_read(f, FIFO_STATUS, 58 * kMs, s);
    fifo_read(f, FIFO_STATUS, 59 * kMs, s);  // still the same spell
    push(f, 3, 3, 60 * kMs + 500000, s);
    push(f, 4, 4, 60 * kMs + 500000, s);
    // Two polls during the silence and two pushes at its end still make a single spell.
    ASSERT_EQ(dac.spells.size(), 1u);
    EXPECT_EQ(f.underruns, 1u);
    EXPECT_EQ(dac.spells[0].start, 53 * kMs);
    // From the tick at 53 ms to the push at 60.5 ms is 7.5 ms. The length runs to the push, not to
    // the next tick.
    EXPECT_EQ(dac.spells[0].length, 7 * kMs + 500000);
    EXPECT_EQ(dac.spells[0].silent, 8u);  // ticks 53..60
    // The two new pairs go at 61 and 62 ms and the FIFO is dry again from 63 ms, but no push
    // follows to close that spell.
    fifo_advance(f, 70 * kMs, s);
    EXPECT_EQ(dac.played.size(), 4u);
    EXPECT_EQ(f.underruns, 1u) << "no push after the last spell: not an underrun yet";
}

TEST(SampleFifo, NeverDrainsUnderTheFault) {
    recorded_dac dac;
    const model_effects s = dac.fx();
    sample_fifo f;
    // The third argument sets the fault: the DAC is started below, yet no pair is taken.
    fifo_reset(f, 2, true);
    fifo_set_dac(f, 0, true, 48000, s);
    push(f, 1, 1, 0, s);
    push(f, 2, 2, 0, s);
    // This is 10 seconds on. A working DAC at 48 kHz would have had time for 480000 pairs, and
    // here both are still queued.
    EXPECT_EQ(fifo_read(f, FIFO_STATUS, 10 * 1000 * kMs, s), FIFO_STATUS_FULL);
    EXPECT_EQ(fifo_next_take_ns(f), INT64_MAX);
    push(f, 3, 3, 10 * 1000 * kMs, s);
    EXPECT_EQ(f.overruns, 1u);
    EXPECT_TRUE(dac.played.empty());
}

TEST(SampleFifo, TakesReachTheDacInBlocksAndWhatFollowsHandsThemOnFirst) {
    recorded_dac dac;
    const model_effects s = dac.fx();
    sample_fifo f;
    fifo_reset(f, 8, false, 4);  // handed on 4 at a time
    // With 8 pairs queued and up to 3 taken but not yet handed on, 11 places can be in use. A ring
    // of just 8 would let a push overwrite a waiting pair.
    EXPECT_EQ(f.ring.size(), 16u);
    for (int i = 0; i < 8; ++i) push(f, int16_t(i), int16_t(-i), 0, s);
    fifo_set_dac(f, 0, true, 1000, s);
    fifo_advance(f, 3 * kMs, s);
    // f.played counts pairs when they are taken, the recorder when they are handed on, so the two
    // differ while a block is filling.
    EXPECT_EQ(f.played, 3u);
    EXPECT_TRUE(dac.played.empty());
    fifo_advance(f, 4 * kMs, s);  // the fourth: a block, timed by its first pair
    ASSERT_EQ(dac.plays.size(), 1u);
    EXPECT_EQ(dac.plays[0].n, 4u);
    // The block is handed over at 4 ms but carries the time of its first pair, 1 ms.
    EXPECT_EQ(dac.plays[0].first_ns, 1 * kMs);
    // Pushes go on round the ring while pairs wait to be handed on.
    for (int i = 8; i < 12; ++i) push(f, int16_t(i), int16_t(-i), 4 * kMs, s);
    fifo_advance(f, 5 * kMs, s);
    // A rate change: the pair played at the old rate goes first.
    fifo_set_dac(f, 5 * kMs + 500000, true, 500, s);
    // The block of 4 and the single pair taken at 5 ms, which would otherwise have waited for
    // three more and gone out under the new rate.
    ASSERT_EQ(dac.played.size(), 5u);
    EXPECT_EQ(dac.rates.back(), 1000u);
    EXPECT_EQ(dac.plays.back().first_ns, 5 * kMs);
    // The last 7 pairs run dry at 500 Hz; a push then ends the spell, after
    // the pairs played before it.
    fifo_advance(f, 30 * kMs, s);
    push(f, 99, 99, 30 * kMs, s);
    ASSERT_EQ(dac.spells.size(), 1u);
    // The 12 are the block of 4, the pair handed on by the rate change and the 7 that followed at
    // 500 Hz. Those short of a full block must reach the DAC before the spell does, or the silence
    // would land too early.
    EXPECT_EQ(dac.spells[0].after, 12u);
    EXPECT_EQ(dac.rates.back(), 500u);
    // Playing out hands on the rest.
    fifo_play_out(f, s);
    // The pair pushed at 30 ms was still queued, its tick not yet reached; playing out takes it
    // too, making 12 + 1 = 13.
    ASSERT_EQ(dac.played.size(), 13u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(dac.played[size_t(i)], (sample_pair{int16_t(i), int16_t(-i)})) << i;
    EXPECT_EQ(dac.played[12], (sample_pair{99, 99}));
    EXPECT_EQ(f.played, 13u);
}

TEST(Codec, RegistersHoldNineBitsAndRegister15Resets) {
    codec c;
    codec_reset(c);
    const uint16_t reset_image[10] = {0x097, 0x097, 0x079, 0x079, 0x00A, 0x008, 0x09F, 0x00A, 0, 0};
    // Ten bits are written and nine are kept: 0x3FF becomes 0x1FF.
    codec_write_register(c, 4, 0x3FF);
    EXPECT_EQ(c.regs[4], 0x1FF);
    codec_write_register(c, 8, 0x22);
    codec_write_register(c, 9, 1);
    EXPECT_TRUE(codec_active(c));
    EXPECT_EQ(codec_dac_rate(c).hz, 44100u);
    // Registers 4, 8 and 9 were changed above, so the loop below shows that the reset restores
    // them. Register 9 returns to 0, which is why the codec is no longer active.
    codec_write_register(c, 15, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.regs[size_t(i)], reset_image[i]) << i;
    EXPECT_FALSE(codec_active(c));
}

TEST(Codec, SamplingControlChoosesTheDacRate) {
    const struct {
        uint16_t value;
        uint32_t hz;
        bool known;
    } cases[] = {{0x02, 48000, true},  {0x06, 8000, true},   {0x0A, 48000, true},
                 {0x0E, 8000, true},   {0x1A, 32000, true},  {0x1E, 96000, true},
                 {0x22, 44100, true},  {0x00, 48000, false}, {0x23, 48000, false},
                 {0x122, 48000, false}};
    // A value outside the table still yields a usable 48000 with known false. The whole value has
    // to match: 0x23 and 0x122 each differ from 0x22 in one bit, and both are unknown.
    for (const auto& c : cases) {
        EXPECT_EQ(codec_dac_rate(c.value).hz, c.hz) << c.value;
        EXPECT_EQ(codec_dac_rate(c.value).known, c.known) << c.value;
    }
}

namespace {

// A codec on a bus under one master, with board time stepped by hand in now. The bus is given the
// address of this rig's own chip, so a copied rig would share the first one's codec.
struct i2c_rig {
    codec chip;
    i2c_bus bus;
    i2c_master m;
    int64_t now = 0;
    // Must stay above the two members initialised from it, because members are initialised in the
    // order they are declared.
    effects_recorder rec;
    model_effects fx = rec.fx();
    std::vector<codec_write>& writes = rec.writes;
    explicit i2c_rig(uint64_t nack_from = 0, bool busy = false) {
        codec_reset(chip);
        i2c_bus_reset(bus, &chip, nack_from);
        i2c_master_reset(m, busy);
        write(I2C_PRESCALE_LO, 0x16);
        write(I2C_PRESCALE_HI, 0);
        // Commands do nothing until the core is enabled, so send and receive depend on this write.
        write(I2C_CONTROL, I2C_CTRL_ENABLE);
    }
    void write(unsigned word, uint32_t v) { i2c_master_write(m, bus, word, v, now, fx); }
    uint32_t status() { return i2c_master_read(m, I2C_CMD_SR, now, fx); }
    // One byte with its command; time moves to the end of the transfer.
    bool send(uint8_t byte, uint32_t cmd) {
        write(I2C_TXRX, byte);
        write(I2C_CMD_SR, cmd);
        // Time moves to the end of the byte before the status is read; read earlier, it would show
        // a transfer still going and not yet this byte's acknowledge.
        now = i2c_master_done_ns(m);
        return (status() & I2C_SR_RXNACK) == 0;
    }
    uint8_t receive(uint32_t cmd) {
        write(I2C_CMD_SR, cmd);
        now = i2c_master_done_ns(m);
        return uint8_t(i2c_master_read(m, I2C_TXRX, now, fx));
    }
};

}  // namespace

TEST(I2cMaster, ABytesTakesNineBusClocks) {
    i2c_rig r;
    EXPECT_EQ(i2c_master_read(r.m, I2C_PRESCALE_LO, 0, r.fx), 0x16u);
    EXPECT_EQ(i2c_master_read(r.m, I2C_PRESCALE_HI, 0, r.fx), 0u);
    EXPECT_EQ(i2c_master_read(r.m, I2C_CONTROL, 0, r.fx), 0x80u);
    // 50 MHz / (5 * 23) = 434.8 kHz: 2300 ns a clock.
    EXPECT_EQ(i2c_bus_clock_ns(r.m), 2300);
    r.write(I2C_TXRX, 0x34);
    r.write(I2C_CMD_SR, 0x90);
    EXPECT_EQ(r.status() & I2C_SR_TIP, I2C_SR_TIP);
    // Eight data bits and the acknowledge take 9 * 2300 = 20700 ns. The transfer bit is still set
    // one nanosecond before that and clear at it.
    r.now = 9 * 2300 - 1;
    EXPECT_EQ(r.status() & I2C_SR_TIP, I2C_SR_TIP);
    r.now = 9 * 2300;
    EXPECT_EQ(r.status() & (I2C_SR_TIP | I2C_SR_RXNACK), 0u);
    // A command given during a transfer follows it.
    r.write(I2C_TXRX, 0x1E);
    r.write(I2C_CMD_SR, 0x10);
    r.write(I2C_TXRX, 0x00);
    r.write(I2C_CMD_SR, 0x10);
    // The second byte starts at 20700 ns, and the third, commanded while the second is on the bus,
    // waits for it: 3 * 20700 = 62100 ns.
    EXPECT_EQ(i2c_master_done_ns(r.m), 3 * 9 * 2300);
}

TEST(I2cMaster, ADisabledCoreDoesNotTransfer) {
    i2c_rig r;
    r.write(I2C_CONTROL, 0);
    r.write(I2C_TXRX, 0x34);
    r.write(I2C_CMD_SR, 0x90);
    EXPECT_EQ(r.status() & I2C_SR_TIP, 0u);
    // The command is dropped, not kept until the core is enabled again: it is not counted and no
    // byte reaches the bus.
    EXPECT_EQ(r.m.commands, 0u);
    EXPECT_EQ(r.bus.bytes_written, 0u);
}

TEST(I2cMaster, RegisterWriteReachesTheCodec) {
    const struct {
        uint8_t reg_byte, value_byte;
        unsigned reg;
        uint16_t value;
    } cases[] = {{0x1E, 0x00, 15, 0x000},
                 {0x10, 0x22, 8, 0x022},
                 {0x12, 0x01, 9, 0x001},
                 {0x09, 0xFF, 4, 0x1FF}};
    // The first byte after the address holds the register number in its upper seven bits and bit 8
    // of the value in its lowest. So 0x09, 0xFF is register 4 with 0x100 + 0xFF = 0x1FF.
    for (const auto& c : cases) {
        i2c_rig r;
        EXPECT_TRUE(r.send(0x34, 0x90));
        EXPECT_TRUE(r.send(c.reg_byte, 0x10));
        EXPECT_TRUE(r.send(c.value_byte, 0x10));
        r.write(I2C_CMD_SR, 0x40);
        ASSERT_EQ(r.writes.size(), 1u);
        EXPECT_EQ(r.writes[0].reg, c.reg);
        EXPECT_EQ(r.writes[0].value, c.value);
        // A write to register 15 resets the codec instead of being stored, so for it only the
        // recorded write is compared.
        if (c.reg != 15) {
            EXPECT_EQ(r.chip.regs[c.reg], c.value);
        }
    }
}

TEST(I2cMaster, RegisterReadAnswersLowByteThenBit8) {
    i2c_rig r;
    codec_write_register(r.chip, 7, 0x142);
    EXPECT_TRUE(r.send(0x34, 0x90));
    // Sends the register number alone, 7 << 1 = 0x0E. With no value byte after it this selects the
    // register for reading and writes nothing, which the empty write list confirms.
    EXPECT_TRUE(r.send(7 << 1, 0x10));
    EXPECT_TRUE(r.send(0x35, 0x90));  // repeated start, reading
    EXPECT_EQ(r.receive(0x20), 0x42);
    EXPECT_EQ(r.receive(0x28), 0x01);
    r.write(I2C_CMD_SR, 0x40);
    EXPECT_TRUE(r.writes.empty());
    EXPECT_EQ(r.chip.regs[7], 0x142);
}

TEST(I2cMaster, OtherAddressesAreNotAcknowledged) {
    i2c_rig r;
    // The codec answers to 0x34. After a refused address the next two bytes are refused as well,
    // though to the codec they would have meant 0x22 into register 8.
    EXPECT_FALSE(r.send(0x36, 0x90));
    EXPECT_FALSE(r.send(0x10, 0x10));
    EXPECT_FALSE(r.send(0x22, 0x10));
    EXPECT_EQ(r.receive(0x20), 0xFF);  // nobody drives the bus
    EXPECT_TRUE(r.writes.empty());
    EXPECT_EQ(r.chip.regs[8], 0);
}

TEST(I2cMaster, TheCodecStopsAcknowledgingFromTheNthByte) {
    // The count runs on across stop conditions: three bytes in the first message, the address of
    // the second is the fourth, and its register byte is the fifth.
    i2c_rig r(5);  // bytes 1-4 acknowledged
    EXPECT_TRUE(r.send(0x34, 0x90));
    EXPECT_TRUE(r.send(0x10, 0x10));
    EXPECT_TRUE(r.send(0x22, 0x10));
    r.write(I2C_CMD_SR, 0x40);
    EXPECT_TRUE(r.send(0x34, 0x90));
    EXPECT_FALSE(r.send(0x12, 0x10));
    EXPECT_FALSE(r.send(0x01, 0x10));
    r.write(I2C_CMD_SR, 0x40);
    // A new start does not bring the acknowledge back.
    EXPECT_FALSE(r.send(0x34, 0x90));
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.chip.regs[8], 0x22);
    EXPECT_EQ(r.chip.regs[9], 0);
}

TEST(I2cMaster, TheTransferBitStaysSetUnderTheBusyFault) {
    i2c_rig r(0, true);
    EXPECT_EQ(r.status() & I2C_SR_TIP, I2C_SR_TIP);
    // Written by hand and not with send, which would move now to the transfer's end; under this
    // fault that is INT64_MAX.
    r.write(I2C_TXRX, 0x34);
    r.write(I2C_CMD_SR, 0x90);
    r.now = 1000000000;
    EXPECT_EQ(r.status() & I2C_SR_TIP, I2C_SR_TIP);
    EXPECT_EQ(i2c_master_done_ns(r.m), INT64_MAX);
}
