// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The virtual board's settings and faults, one row each. What FLOAT_BOARD
// takes (settings.cpp) and what FLOAT_BOARD=help prints (settings_help.cpp)
// are made from these rows, and float-virtual-board(7) and README list the
// same items in the same order (a test holds them to it): a new setting is
// one row in settings_table.cpp and its lines in the two pages.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/board/settings.h"

namespace sim {

// One line of FLOAT_BOARD=help.
struct help_line {
    std::string_view item;  // as written in FLOAT_BOARD
    std::string_view meaning;
};

struct board_setting {
    std::string_view key;
    // What the value must be, named when one is refused.
    std::string_view expects;
    // Takes `value` into the settings. A value it refuses is named with
    // `expects`, unless it has put a reason of its own into `why`.
    bool (*parse)(std::string_view value, board_settings& s, std::string& why);
    // Its help: one line, or one for each form of the value (the second
    // left empty when there is one).
    std::array<help_line, 2> help;
};

struct board_fault {
    // The name as written after fault=; one ending in "@N" takes a count
    // from 1 in place of the N.
    help_line help;
    void (*take)(board_faults& f, uint64_t n);
};

std::span<const board_setting> board_setting_table();
std::span<const board_fault> board_fault_table();

}  // namespace sim
