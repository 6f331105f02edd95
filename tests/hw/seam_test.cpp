// SPDX-License-Identifier: GPL-2.0-or-later
// The register-access seam: physical addresses handed to an installed bus,
// accesses in program order, strays reported, pauses and the clock routed.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "hw/clock.h"
#include "hw/memory_map.h"
#include "hw/pause.h"
#include "hw/reg.h"
#include "hw/window.h"
#include "tests/support/recording_bus.h"

// Register accesses go through a word pointer and an index, and the tests watch where they end up:
// in a recording bus, as a reported stray, or in plain memory when there is no bus. The bus
// answers reads from a script and logs each access with its physical address. The window table,
// the pauser and the clock are shared by the whole process, so a test that sets one puts it back
// before it ends.
TEST(Seam, AccessesCarryPhysicalAddressesInProgramOrder) {
    recording_bus bus;
    volatile uint32_t* fr = bus.block_at(VIP_FRAME_READER0_PHYS);
    // The script is keyed by physical address: word 5 of the block is 0xFF200100 + 4 * 5 =
    // 0xFF200114. Each read takes the next value.
    bus.script[0xFF200114] = {7, 9};

    reg_write(fr, 3, 1);
    EXPECT_EQ(reg_read(fr, 5), 7u);
    EXPECT_EQ(reg_read(fr, 5), 9u);
    EXPECT_EQ(reg_read(fr, 5), 0u);  // script used up, no responder
    reg_write(fr, 0, 0xdeadbeef);

    const std::vector<bus_access> want = {W(0xFF20010C, 1), R(0xFF200114, 7), R(0xFF200114, 9),
                                          R(0xFF200114, 0), W(0xFF200100, 0xdeadbeef)};
    EXPECT_EQ(bus.log, want);
}

TEST(Seam, EveryBlockOffsetTranslates) {
    recording_bus bus;
    struct {
        uint32_t offset, phys;
    } cases[] = {{VIP_MIX_OFFSET, 0xFF200000},
                 {VIP_FRAME_READER0_OFFSET, 0xFF200100},
                 {AUDIO_FIFO_OFFSET, 0xFF200200},
                 {OC_I2C_AUDIO_OFFSET, 0xFF200220},
                 {0, 0xFC000000},
                 {HW_REGS_SPAN - 4, 0xFFFFFFFC}};
    for (const auto& c : cases) {
        uint32_t phys = 0;
        EXPECT_TRUE(hw_phys_of(bus.block_at(HW_REGS_BASE + c.offset), &phys));
        EXPECT_EQ(phys, c.phys);
    }
}

TEST(Seam, PointerOutsideEveryWindowIsAStray) {
    recording_bus bus;
    uint32_t plain[4] = {};
    uint32_t phys = 0;
    EXPECT_FALSE(hw_phys_of(plain, &phys));
    // The stray itself raises a test failure; this macro catches it and requires the given text.
    EXPECT_NONFATAL_FAILURE(reg_write(plain, 1, 5), "outside every window");
    EXPECT_EQ(bus.strays, 1);
    EXPECT_TRUE(bus.log.empty());
    EXPECT_EQ(plain[1], 0u);  // the stray never reaches memory
}

TEST(Seam, AWindowPastTheTableIsRefused) {
    static uint32_t areas[HW_WINDOWS + 1][4];
    // Filling the table exactly requires it to be empty at the start.
    for (size_t i = 0; i < HW_WINDOWS; ++i)
        ASSERT_TRUE(hw_window_add(areas[i], uint32_t(0x1000 * i), sizeof areas[i])) << i;
    EXPECT_FALSE(hw_window_add(areas[HW_WINDOWS], 0x9000, sizeof areas[0]));
    uint32_t phys = 0;
    EXPECT_FALSE(hw_phys_of(areas[HW_WINDOWS], &phys));
    EXPECT_TRUE(hw_phys_of(&areas[HW_WINDOWS - 1][1], &phys));
    // Element 1 lies four bytes into its area, hence the + 4.
    EXPECT_EQ(phys, 0x1000 * (HW_WINDOWS - 1) + 4);
    // A window given back frees its entry.
    hw_window_remove(areas[0]);
    EXPECT_TRUE(hw_window_add(areas[HW_WINDOWS], 0x9000, sizeof areas[0]));
    EXPECT_TRUE(hw_phys_of(&areas[HW_WINDOWS][2], &phys));
    EXPECT_EQ(phys, 0x9008u);
    hw_windows_clear();
}

// The index counts 32-bit words here too, so index 2 is block[2].
TEST(Seam, WithoutABusAccessesTouchMemoryDirectly) {
    uint32_t block[8] = {};
    reg_write(block, 2, 0x1234);
    EXPECT_EQ(block[2], 0x1234u);
    block[5] = 77;
    EXPECT_EQ(reg_read(block, 5), 77u);
}

namespace {
std::vector<unsigned> pauses;
void record_pause(void*, unsigned usec) {
    pauses.push_back(usec);
}
}  // namespace

TEST(Seam, PausesGoToTheInstalledPauser) {
    static const hw_pause_ops ops{record_pause, nullptr};
    pauses.clear();
    hw_install_pause(&ops);
    hw_usleep(500000);
    hw_usleep(10000);
    // The real pause has to be back for the clock test below, which sleeps and measures the time
    // passed.
    hw_install_pause(nullptr);
    EXPECT_EQ(pauses, (std::vector<unsigned>{500000, 10000}));
}

namespace {
// The time is read through ctx at each call, so changing the variable moves the clock without
// installing it again.
int64_t fixed_time(void* ctx) {
    return *static_cast<int64_t*>(ctx);
}
}  // namespace

TEST(Seam, TheClockIsTheInstalledOneOrTheMonotonicClock) {
    int64_t board_time = 42;
    const hw_clock_ops ops{fixed_time, &board_time};
    hw_install_clock(&ops);
    EXPECT_EQ(hw_now_ns(), 42);
    board_time = 7000;
    EXPECT_EQ(hw_now_ns(), 7000);
    hw_install_clock(nullptr);

    const int64_t a = hw_now_ns();
    hw_usleep(2000);
    const int64_t b = hw_now_ns();
    // A pause may run long but not short: 2000 microseconds are 2000000 ns.
    EXPECT_GE(b - a, 2000000);
    EXPECT_GT(a, 1000000000);  // the monotonic clock, not the installed one
}
