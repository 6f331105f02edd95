// SPDX-License-Identifier: GPL-2.0-or-later
// Sample FIFO: the stored words, the full flag, pushes while full, the clear.

#include <gtest/gtest.h>

#include "audio/audio_control.h"
#include "tests/audio_control/codec_rig.h"

namespace {

// Each test points the driver's audio_addr at a recorded register block, calls the driver and
// compares the entire bus log, so an extra, missing or reordered access fails it.
constexpr uint32_t LEFT = FIFO_PHYS, RIGHT = FIFO_PHYS + 4, CLEAR = FIFO_PHYS + 0x10,
                   STATUS = FIFO_PHYS + 0x14;

// audio_addr is shared by the whole program, so only one of these may live at a time; the
// destructor clears it before the bus member is destroyed.
struct fifo_bus {
    recording_bus bus;
    fifo_bus() { audio_addr = bus.block_at(FIFO_PHYS); }
    ~fifo_bus() { audio_addr = nullptr; }
};

// The upper half must be zero, not sign-extended: -2 is stored as 0x0000FFFE, and 0x12345 loses
// its leading 1.
TEST(SampleFifo, PairIsLeftThenRightLow16BitsOnly) {
    struct {
        int left, right;
        uint32_t wl, wr;
    } cases[] = {
        {-2, 0x12345, 0x0000FFFE, 0x00002345},
        {-1, 0, 0x0000FFFF, 0x00000000},
        {32767, -32768, 0x00007FFF, 0x00008000},
        {static_cast<int>(0x80000001u), 0x7FFF0000, 0x00000001, 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.right);
        fifo_bus f;
        AUDIO_DacFifoSetData(c.left, c.right);
        EXPECT_EQ(f.bus.log, (std::vector<bus_access>{W(LEFT, c.wl), W(RIGHT, c.wr)}));
    }
}

// Bit 0 alone decides: 0xFFFFFFFE still counts as ready, 0x3 does not.
TEST(SampleFifo, NotFullIsOneLoadOfTheFullBit) {
    struct {
        uint32_t status;
        int ready;
    } cases[] = {{0xFFFFFFFE, 1}, {0x0, 1}, {0x1, 0}, {0x3, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status);
        fifo_bus f;
        f.bus.script[STATUS] = {c.status};
        EXPECT_EQ(AUDIO_DacFifoNotFull(), c.ready);
        EXPECT_EQ(f.bus.log, (std::vector<bus_access>{R(STATUS, c.status)}));
    }
}

TEST(SampleFifo, PushWhileFullStillWritesBothWordsWithoutLooking) {
    fifo_bus f;
    // Full is reported on every status load, so a push that polled first would add a read to the
    // log.
    f.bus.responder = [](uint32_t addr) { return addr == STATUS ? 0x1u : 0u; };
    EXPECT_EQ(AUDIO_DacFifoNotFull(), 0);
    AUDIO_DacFifoSetData(100, -100);
    AUDIO_DacFifoSetData(7, 8);
    // -100 in 16 bits is 0x10000 - 100 = 0xFF9C.
    const std::vector<bus_access> want = {R(STATUS, 1), W(LEFT, 100), W(RIGHT, 0xFF9C), W(LEFT, 7),
                                          W(RIGHT, 8)};
    EXPECT_EQ(f.bus.log, want);
}

TEST(SampleFifo, ClearIsOneWriteOfOneToItsWord) {
    fifo_bus f;
    AUDIO_FifoClear();
    EXPECT_EQ(f.bus.log, (std::vector<bus_access>{W(CLEAR, 1)}));
}

}  // namespace
