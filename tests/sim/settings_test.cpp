// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual board's settings, what follows "virtual," in FLOAT_BOARD.

#include <gtest/gtest.h>

#include <string>

#include "sim/board/settings.h"
#include "sim/board/settings_table.h"

using namespace sim;

namespace {

// Lists of settings go through parse_board_settings, and either the resulting fields or the exact
// refusal is checked. Good lists pass through this helper, which reports a parse error as a test
// failure and still returns the settings; bad ones are parsed directly so that their error text
// can be read. The later tests take keys, faults and bounds from the settings tables, so a row
// added there is covered without a new case here. Each parse stands alone, and the tests share no
// state.
board_settings parsed(const char* list) {
    const parsed_settings c = parse_board_settings(list);
    EXPECT_EQ(c.error, "") << (list ? list : "(none)");
    return c.settings;
}

}  // namespace

TEST(BoardSettings, DefaultSettings) {
    // Null means no list was given; an empty string is a different case and is refused as an empty
    // setting.
    const board_settings s = parsed(nullptr);
    EXPECT_EQ(s.out, "board-out");
    EXPECT_EQ(s.pace, board_pace::realtime);
    EXPECT_EQ(s.bus_ns, 200u);
    // Zero is the value without a stop, yet "stop=0" is refused when written out: a given stop
    // must be above 0.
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
    // Zero means the fault is off. A list cannot ask for it, since "i2c-nack@0" is refused.
    EXPECT_EQ(s.fault.i2c_nack_from, 0u);
}

TEST(BoardSettings, EverySettingIsTaken) {
    // The values checked here differ from the defaults wherever the test above pins one, so a key
    // that was parsed but not stored would show. The adjacent literals join into one list, which
    // makes the folder /tmp/x.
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
    const board_settings s = parsed("fault=open+axi-mmap+i2c-nack@7+fifo-full");
    EXPECT_TRUE(s.fault.open);
    EXPECT_TRUE(s.fault.axi_mmap);
    // "axi-mmap" contains "mmap", so this catches a match on part of a name.
    EXPECT_FALSE(s.fault.mmap);
    EXPECT_EQ(s.fault.i2c_nack_from, 7u);
    EXPECT_TRUE(s.fault.fifo_full);
    // Without a count the fault starts from 1, the same as "@1".
    EXPECT_EQ(parsed("fault=i2c-nack").fault.i2c_nack_from, 1u);
    EXPECT_EQ(parsed("fault=i2c-nack-once@37").fault.i2c_nack_once, 37u);
    const board_settings t = parsed("fault=mmap+munmap+thread+i2c-busy");
    EXPECT_TRUE(t.fault.mmap && t.fault.munmap && t.fault.thread && t.fault.i2c_busy);
}

TEST(BoardSettings, BadValuesAreRefusedWithTheReason) {
    // The reason is only a part of the error text, so short ones such as "for stop" check just the
    // key. The huge fps is 2^64 + 1, which would wrap to 1 in 64 bits; it has to be refused as out
    // of range, not taken as a small number.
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
        // One number syntax for every setting: decimal digits, and a
        // fraction for seconds.
        {"stop=0x10", "bad value '0x10' for stop"},
        {"stop= 5", "bad value ' 5' for stop"},
        {"stop=5 ", "for stop"},
        {"stop=+5", "for stop"},
        {"stop=1e3", "for stop"},
        {"stop=inf", "for stop"},
        {"stop=nan", "for stop"},
        {"stop=.5", "for stop"},
        {"stop=5.", "for stop"},
        {"stop=1.2.3", "for stop"},
        {"stop=1000000.5", "for stop"},
        {"stop=4294967296", "bad value '4294967296' for stop (above 0, at most 1000000 "},
        {"snap=0x10", "for snap"},
        {"snap= 5", "for snap"},
        {"snap=+5", "for snap"},
        {"depth=1.5", "for depth"},
        {"fps=25.0", "for fps"},
        {"bus_ns=1e3", "for bus_ns"},
        {"fps=18446744073709551617", "for fps"},
        {"fault=i2c-nack@+3", "unknown fault"},
        {"view=window:+640x480", "for view"},
        // Each key once: a second value would silently win.
        {"stop=1,stop=2", "setting 'stop' is given twice"},
        {"pace=fast,quiet=1,pace=fast", "setting 'pace' is given twice"},
        {"fault=open,fault=mmap", "setting 'fault' is given twice"},
        {"view=none,view=window", "setting 'view' is given twice"},
    };
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the error begins with the whole list as given.
    for (const auto& c : cases) {
        const parsed_settings r = parse_board_settings(c.value);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.value << " -> " << r.error;
        // The whole of FLOAT_BOARD is named, as it was written.
        EXPECT_EQ(r.error.rfind("FLOAT_BOARD=virtual," + std::string(c.value) + ": ", 0), 0u)
            << r.error;
    }
}

TEST(BoardSettings, RefusalsNameTheKeyWhatItTakesAndTheKnownKeys) {
    // Whole messages are compared here, not parts. The good setting in front of the bad one must
    // still appear in the quoted list.
    EXPECT_EQ(parse_board_settings("quiet=1,depth=0").error,
              "FLOAT_BOARD=virtual,quiet=1,depth=0: bad value '0' for depth (1 to 1048576 "
              "sample pairs)");
    EXPECT_EQ(parse_board_settings("trace=1,frames=2").error,
              "FLOAT_BOARD=virtual,trace=1,frames=2: bad value '2' for frames (0 or 1)");
    // Every key of the table, in its order; every fault likewise.
    std::string keys, faults;
    // Built from the table, so the expected message follows its rows and their order.
    for (const board_setting& row : board_setting_table())
        keys += (keys.empty() ? "" : ", ") + std::string(row.key);
    for (const board_fault& row : board_fault_table())
        faults += (faults.empty() ? "" : ", ") + std::string(row.help.item);
    EXPECT_EQ(parse_board_settings("colour=red").error,
              "FLOAT_BOARD=virtual,colour=red: unknown setting 'colour' (known: " + keys + ")");
    // Fixes the order of the first keys by hand; the comparison above would follow the table
    // through a reordering.
    EXPECT_EQ(keys.rfind("out, pace, stop, snap, ", 0), 0u) << keys;
    // Only the part after the plus sign is named as unknown, because "open" is a fault of the
    // table.
    EXPECT_EQ(parse_board_settings("fault=open+teapot").error,
              "FLOAT_BOARD=virtual,fault=open+teapot: unknown fault 'teapot' (" + faults + ")");
}

TEST(BoardSettings, ACountedFaultNeedsItsCount) {
    // A letter or nothing after the @ is no count, and must not fall back to the bare fault's 1.
    for (const char* list : {"fault=i2c-nack@N", "fault=i2c-nack@", "fault=i2c-nack-once@N"})
        EXPECT_NE(parse_board_settings(list).error.find("unknown fault"), std::string::npos)
            << list;
}

TEST(BoardSettings, EveryNumberTakesItsBoundsAndNothingJustOutside) {
    size_t rows = 0;
    for (const board_setting& row : board_setting_table()) {
        // A row without a range takes no number, so there are no bounds to try.
        if (setting_range(row).empty()) continue;
        ++rows;
        const number_bounds& b = row.bounds;
        const std::string key(row.key);
        const auto takes = [&](const std::string& value) {
            return parse_board_settings((key + "=" + value).c_str()).error.empty();
        };
        const std::string lo = std::to_string(b.lo), hi = std::to_string(b.hi);
        EXPECT_TRUE(takes(hi)) << key;
        // For a top of 1048576 this tries "001048576", which a parser that reads a leading zero as
        // octal would get wrong.
        EXPECT_TRUE(takes("00" + hi)) << key << ": leading zeros are decimal";
        EXPECT_FALSE(takes(std::to_string(b.hi + 1))) << key;
        // One more digit makes a value about ten times too large: 1048576 becomes 10485761.
        EXPECT_FALSE(takes(hi + "1")) << key;
        // Zero is taken in two cases: the row gives it a meaning of its own, whatever its lower
        // bound, or it is a whole-number row that starts at 0. A fraction row starting at 0
        // refuses it, since its lower bound is not itself allowed.
        EXPECT_EQ(takes("0"), !b.zero.empty() || (!b.fraction && b.lo == 0)) << key;
        // Fraction rows leave out the lower bound and include the upper one. For stop, above 0 and
        // at most 1000000, "0" fails, "0.001" passes and "1000000.001" fails.
        if (b.fraction) {
            EXPECT_FALSE(takes(lo)) << key << ": above lo";
            EXPECT_TRUE(takes(lo + ".001")) << key;
            EXPECT_FALSE(takes(hi + ".001")) << key;
        } else {
            EXPECT_TRUE(takes(lo)) << key;
            // With a lower bound of 1 the value below is 0, which the row may take specially and
            // which was tried above; with 0 there is nothing below to try. From 2 upwards the
            // value just below must be refused.
            if (b.lo > 1) {
                EXPECT_FALSE(takes(std::to_string(b.lo - 1))) << key;
            }
            EXPECT_FALSE(takes(lo + ".0")) << key << ": whole numbers only";
        }
        // The refusal states the bounds that were just tried.
        const std::string error = parse_board_settings((key + "=" + hi + "1").c_str()).error;
        const std::string expects = setting_expects(row);
        // The parentheses belong to the search, so the message must hold the whole hint and
        // nothing else between them, as in "(1 to 1048576 sample pairs)".
        EXPECT_NE(error.find(std::string("(").append(expects).append(")")), std::string::npos)
            << error;
        EXPECT_NE(expects.find(setting_range(row)), std::string::npos) << key;
        // The help line says the range, and the default that a run without
        // the key takes.
        const std::string help = help_meaning(row, row.help[0]);
        EXPECT_NE(help.find(setting_range(row)), std::string::npos) << help;
        const board_settings defaults{};
        // The count member pointer may be null and must be tested before it is used to read the
        // default. A default of 0 is passed over, so the help need not state one.
        if (row.count && defaults.*row.count != 0) {
            EXPECT_NE(
                help.find(std::string("default ").append(std::to_string(defaults.*row.count))),
                std::string::npos)
                << help;
        }
    }
    // Without this, a table whose ranges all came out empty would skip every row and the test
    // would still pass.
    EXPECT_GE(rows, 6u);
}
