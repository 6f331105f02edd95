// SPDX-License-Identifier: GPL-2.0-or-later
// FLOAT_BOARD: the choice of board and the virtual board's settings.

#include <gtest/gtest.h>

#include <string>

#include "sim/board/settings.h"

using namespace sim;

namespace {

board_settings parsed(const char* value) {
    const board_choice c = parse_board_choice(value, false);
    EXPECT_EQ(c.kind, board_kind::virt) << value << ": " << c.error;
    return c.settings;
}

}  // namespace

TEST(BoardChoice, DefaultsFollowTheBuild) {
    EXPECT_EQ(parse_board_choice(nullptr, true).kind, board_kind::hw);
    EXPECT_EQ(parse_board_choice(nullptr, false).kind, board_kind::virt);
    EXPECT_EQ(parse_board_choice("hw", true).kind, board_kind::hw);
}

TEST(BoardChoice, HwIsRefusedOffTheBoard) {
    const board_choice c = parse_board_choice("hw", false);
    EXPECT_EQ(c.kind, board_kind::invalid);
    EXPECT_NE(c.error.find("physical memory"), std::string::npos) << c.error;
}

TEST(BoardChoice, DefaultSettings) {
    const board_settings s = parsed("virtual");
    EXPECT_EQ(s.out, "board-out");
    EXPECT_EQ(s.pace, board_pace::realtime);
    EXPECT_EQ(s.bus_ns, 200u);
    EXPECT_EQ(s.stop_s, 0);
    EXPECT_EQ(s.snap, 250u);
    EXPECT_EQ(s.snap_keep, 500u);
    EXPECT_FALSE(s.frames);
    EXPECT_FALSE(s.trace);
    EXPECT_EQ(s.fifo_depth, 256u);
    EXPECT_EQ(s.fps, 25u);
    EXPECT_FALSE(s.strict);
    EXPECT_FALSE(s.fault.open || s.fault.mmap || s.fault.axi_mmap || s.fault.munmap ||
                 s.fault.thread || s.fault.i2c_busy || s.fault.fifo_full);
    EXPECT_EQ(s.fault.i2c_nack_from, 0u);
}

TEST(BoardChoice, EverySettingIsTaken) {
    const board_settings s = parsed(
        "virtual,out=/tmp/"
        "x,pace=fast,bus_ns=0,stop=2.5,snap=0,snap_keep=7,frames=1,trace=1,depth=16,fps=50,strict="
        "1,"
        "quiet=1");
    EXPECT_EQ(s.out, "/tmp/x");
    EXPECT_EQ(s.pace, board_pace::fast);
    EXPECT_EQ(s.bus_ns, 0u);
    EXPECT_DOUBLE_EQ(s.stop_s, 2.5);
    EXPECT_EQ(s.snap, 0u);
    EXPECT_EQ(s.snap_keep, 7u);
    EXPECT_TRUE(s.frames);
    EXPECT_TRUE(s.trace);
    EXPECT_EQ(s.fifo_depth, 16u);
    EXPECT_EQ(s.fps, 50u);
    EXPECT_TRUE(s.strict);
    EXPECT_TRUE(s.quiet);
}

TEST(BoardChoice, FaultsCombineWithPlus) {
    const board_settings s = parsed("virtual,fault=open+axi-mmap+i2c-nack@7,fault=fifo-full");
    EXPECT_TRUE(s.fault.open);
    EXPECT_TRUE(s.fault.axi_mmap);
    EXPECT_FALSE(s.fault.mmap);
    EXPECT_EQ(s.fault.i2c_nack_from, 7u);
    EXPECT_TRUE(s.fault.fifo_full);
    EXPECT_EQ(parsed("virtual,fault=i2c-nack").fault.i2c_nack_from, 1u);
    EXPECT_EQ(parsed("virtual,fault=i2c-nack-once@37").fault.i2c_nack_once, 37u);
    const board_settings t = parsed("virtual,fault=mmap+munmap+thread+i2c-busy");
    EXPECT_TRUE(t.fault.mmap && t.fault.munmap && t.fault.thread && t.fault.i2c_busy);
}

TEST(BoardChoice, BadValuesAreRefusedWithTheReason) {
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {"", "expected hw or virtual"},
        {"Virtual", "expected hw or virtual"},
        {"virtualx", "expected hw or virtual"},
        {"hw,pace=fast", "expected hw or virtual"},
        {"virtual,", "empty setting"},
        {"virtual,colour=red", "unknown setting 'colour'"},
        {"virtual,pace", "has no value"},
        {"virtual,pace=slow", "bad value 'slow' for pace"},
        {"virtual,stop=0", "bad value '0' for stop"},
        {"virtual,stop=-1", "for stop"},
        {"virtual,stop=abc", "for stop"},
        {"virtual,bus_ns=1x", "for bus_ns"},
        {"virtual,snap=-2", "for snap"},
        {"virtual,snap_keep=1", "bad value '1' for snap_keep"},
        {"virtual,snap_keep=x", "for snap_keep"},
        {"virtual,frames=yes", "for frames"},
        {"virtual,depth=0", "for depth"},
        {"virtual,fps=0", "for fps"},
        {"virtual,out=", "for out"},
        {"virtual,fault=teapot", "unknown fault 'teapot'"},
        {"virtual,fault=open+", "unknown fault ''"},
        {"virtual,fault=i2c-nack@0", "unknown fault 'i2c-nack@0'"},
        {"virtual,fault=i2c-nack@x", "unknown fault"},
        {"virtual,fault=i2c-nack-once@0", "unknown fault"},
    };
    for (const auto& c : cases) {
        const board_choice r = parse_board_choice(c.value, false);
        EXPECT_EQ(r.kind, board_kind::invalid) << c.value;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.value << " -> " << r.error;
        EXPECT_EQ(r.error.rfind("FLOAT_BOARD=", 0), 0u) << r.error;
    }
}
