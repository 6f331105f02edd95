// SPDX-License-Identifier: GPL-2.0-or-later
// FLOAT_BOARD's choice of board: the default follows the build, hw is
// refused off the board, and the settings after "virtual," are handed on
// as they are, for the virtual board to parse.

#include <gtest/gtest.h>

#include <string>

#include "hw/board_select.h"

// The tests pass board_request_of a FLOAT_BOARD value and a flag telling whether the build is for
// the board, then compare the kind, settings and error of the request it returns. A null value
// stands for an unset variable and is the one case here where the flag picks between hw and
// virtual. The flag also decides whether "hw" is accepted, while "help", "virtual" and malformed
// values give the same kind for both builds.
TEST(BoardRequest, DefaultsFollowTheBuild) {
    EXPECT_EQ(board_request_of(nullptr, true).kind, board_kind::hw);
    EXPECT_EQ(board_request_of(nullptr, false).kind, board_kind::virt);
    EXPECT_EQ(board_request_of(nullptr, false).settings, nullptr);
    EXPECT_EQ(board_request_of("hw", true).kind, board_kind::hw);
    EXPECT_EQ(board_request_of("help", false).kind, board_kind::help);
    EXPECT_EQ(board_request_of("help", true).kind, board_kind::help);
}

TEST(BoardRequest, HwIsRefusedOffTheBoard) {
    const board_request r = board_request_of("hw", false);
    EXPECT_EQ(r.kind, board_kind::invalid);
    EXPECT_EQ(r.error,
              "FLOAT_BOARD=hw: this build is not for the board; it would map this computer's "
              "physical memory (use FLOAT_BOARD=virtual)");
}

// Null and empty settings are different answers: "virtual" has none, while "virtual," has an empty
// string. In the last case the unknown key and the doubled comma come through unchanged.
TEST(BoardRequest, TheSettingsAreWhatFollowsVirtualAndAComma) {
    const struct {
        const char* value;
        const char* settings;  // null: none
    } cases[] = {
        {"virtual", nullptr},
        {"virtual,", ""},
        {"virtual,pace=fast", "pace=fast"},
        {"virtual,colour=red,,x", "colour=red,,x"},
    };
    for (const auto& c : cases) {
        for (bool arm : {false, true}) {
            const board_request r = board_request_of(c.value, arm);
            EXPECT_EQ(r.kind, board_kind::virt) << c.value;
            EXPECT_EQ(r.error, "") << c.value;
            if (!c.settings) {
                EXPECT_EQ(r.settings, nullptr) << c.value;
            } else {
                // This must stop the test on null, because the next line builds a std::string from
                // the pointer.
                ASSERT_NE(r.settings, nullptr) << c.value;
                EXPECT_EQ(std::string(r.settings), c.settings);
            }
        }
    }
}

TEST(BoardRequest, AnythingElseIsRefusedWithTheValue) {
    // Near misses: matching is case-sensitive, spaces are not trimmed, only a comma may follow
    // "virtual", and "hw" and "help" take no settings. The empty string is refused, unlike null,
    // which selects the default.
    for (const char* value : {"", "Virtual", "virtualx", "virtual;pace=fast", "hw,pace=fast", "HW",
                              "help,x", " virtual"}) {
        const board_request r = board_request_of(value, false);
        EXPECT_EQ(r.kind, board_kind::invalid) << value;
        EXPECT_EQ(r.error,
                  "FLOAT_BOARD=" + std::string(value) + ": expected hw or virtual[,key=value...]");
        EXPECT_EQ(board_request_of(value, true).kind, board_kind::invalid) << value;
    }
}
