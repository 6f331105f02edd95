// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual board's settings, what follows "virtual," in FLOAT_BOARD.

#include <gtest/gtest.h>

#include <string>

#include "sim/board/settings.h"
#include "sim/board/settings_table.h"

using namespace sim;

namespace {

board_settings parsed(const char* list) {
    const parsed_settings c = parse_board_settings(list);
    EXPECT_EQ(c.error, "") << (list ? list : "(none)");
    return c.settings;
}

}  // namespace

TEST(BoardSettings, DefaultSettings) {
    const board_settings s = parsed(nullptr);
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

TEST(BoardSettings, EverySettingIsTaken) {
    const board_settings s = parsed(
        "out=/tmp/"
        "x,pace=fast,bus_ns=0,stop=2.5,snap=0,snap_keep=7,frames=1,trace=1,depth=16,fps=50,"
        "strict=1,quiet=1");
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

TEST(BoardSettings, FaultsCombineWithPlus) {
    const board_settings s = parsed("fault=open+axi-mmap+i2c-nack@7,fault=fifo-full");
    EXPECT_TRUE(s.fault.open);
    EXPECT_TRUE(s.fault.axi_mmap);
    EXPECT_FALSE(s.fault.mmap);
    EXPECT_EQ(s.fault.i2c_nack_from, 7u);
    EXPECT_TRUE(s.fault.fifo_full);
    EXPECT_EQ(parsed("fault=i2c-nack").fault.i2c_nack_from, 1u);
    EXPECT_EQ(parsed("fault=i2c-nack-once@37").fault.i2c_nack_once, 37u);
    const board_settings t = parsed("fault=mmap+munmap+thread+i2c-busy");
    EXPECT_TRUE(t.fault.mmap && t.fault.munmap && t.fault.thread && t.fault.i2c_busy);
}

TEST(BoardSettings, BadValuesAreRefusedWithTheReason) {
    const struct {
        const char* value;
        const char* reason;
    } cases[] = {
        {"", "empty setting"},
        {"pace=fast,", "empty setting"},
        {"colour=red", "unknown setting 'colour'"},
        {"pace", "has no value"},
        {"pace=slow", "bad value 'slow' for pace"},
        {"stop=0", "bad value '0' for stop"},
        {"stop=-1", "for stop"},
        {"stop=abc", "for stop"},
        {"bus_ns=1x", "for bus_ns"},
        {"snap=-2", "for snap"},
        {"snap_keep=1", "bad value '1' for snap_keep"},
        {"snap_keep=x", "for snap_keep"},
        {"frames=yes", "for frames"},
        {"depth=0", "for depth"},
        {"fps=0", "for fps"},
        {"out=", "for out"},
        {"fault=teapot", "unknown fault 'teapot'"},
        {"fault=open+", "unknown fault ''"},
        {"fault=i2c-nack@0", "unknown fault 'i2c-nack@0'"},
        {"fault=i2c-nack@x", "unknown fault"},
        {"fault=i2c-nack-once@0", "unknown fault"},
    };
    for (const auto& c : cases) {
        const parsed_settings r = parse_board_settings(c.value);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.value << " -> " << r.error;
        // The whole of FLOAT_BOARD is named, as it was written.
        EXPECT_EQ(r.error.rfind("FLOAT_BOARD=virtual," + std::string(c.value) + ": ", 0), 0u)
            << r.error;
    }
}

TEST(BoardSettings, RefusalsNameTheKeyWhatItTakesAndTheKnownKeys) {
    EXPECT_EQ(parse_board_settings("quiet=1,depth=0").error,
              "FLOAT_BOARD=virtual,quiet=1,depth=0: bad value '0' for depth (1 to 1048576 "
              "sample pairs)");
    EXPECT_EQ(parse_board_settings("trace=1,frames=2").error,
              "FLOAT_BOARD=virtual,trace=1,frames=2: bad value '2' for frames (0 or 1)");
    // Every key of the table, in its order; every fault likewise.
    std::string keys, faults;
    for (const board_setting& row : board_setting_table())
        keys += (keys.empty() ? "" : ", ") + std::string(row.key);
    for (const board_fault& row : board_fault_table())
        faults += (faults.empty() ? "" : ", ") + std::string(row.help.item);
    EXPECT_EQ(parse_board_settings("colour=red").error,
              "FLOAT_BOARD=virtual,colour=red: unknown setting 'colour' (known: " + keys + ")");
    EXPECT_EQ(keys.rfind("out, pace, stop, snap, ", 0), 0u) << keys;
    EXPECT_EQ(parse_board_settings("fault=open+teapot").error,
              "FLOAT_BOARD=virtual,fault=open+teapot: unknown fault 'teapot' (" + faults + ")");
}

TEST(BoardSettings, ACountedFaultNeedsItsCount) {
    for (const char* list : {"fault=i2c-nack@N", "fault=i2c-nack@", "fault=i2c-nack-once@N"})
        EXPECT_NE(parse_board_settings(list).error.find("unknown fault"), std::string::npos)
            << list;
}
