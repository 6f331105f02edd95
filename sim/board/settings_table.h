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

// The numbers a setting takes, written as decimal digits only (no sign,
// space, base prefix or exponent), whatever the setting: whole numbers from
// `lo` to `hi`, or with `fraction` a decimal fraction above `lo` up to `hi`.
struct number_bounds {
    uint64_t lo = 0;
    uint64_t hi = 0;
    std::string_view unit = {};  // of the value, as a refusal names it
    // Not empty: 0 is taken too, below `lo`, and means this ("none").
    std::string_view zero = {};
    bool fraction = false;
};

struct board_setting {
    std::string_view key;
    // What the value must be, named when one is refused (a number row's is
    // made from its bounds).
    std::string_view expects = {};
    // Takes `value` into the settings. A value it refuses is named with
    // `expects`, unless it has put a reason of its own into `why`.
    bool (*parse)(const board_setting& row, std::string_view value, board_settings& s,
                  std::string& why) = nullptr;
    // Its help: one line, or one for each form of the value (the second
    // left empty when there is one).
    std::array<help_line, 2> help = {};
    // A number row's field (one of the two) and what it takes: parsed by
    // take_number, its range and default said by number_detail.
    uint32_t board_settings::*count = nullptr;
    double board_settings::*seconds = nullptr;
    number_bounds bounds{};
    // The parenthesis that ends the first help line (its range, its
    // default), made from the bounds and board_settings{}; null for none.
    std::string (*detail)(const board_setting& row) = nullptr;
};

// What a setting's value must be, as a refusal names it.
std::string setting_expects(const board_setting& row);
// The values a number row takes, as its help and refusal say them ("1 to
// 1048576"); empty for another row.
std::string setting_range(const board_setting& row);
// A help line as FLOAT_BOARD=help prints it: the first line of a row ends
// with the row's detail in parentheses.
std::string help_meaning(const board_setting& row, const help_line& line);

struct board_fault {
    // The name as written after fault=; one ending in "@N" takes a count
    // from 1 in place of the N.
    help_line help;
    void (*take)(board_faults& f, uint64_t n);
    // Whether `f` holds this fault: 0 when not, else its count (1 for a
    // fault that takes none), so that the settings in effect can be said
    // back in the form fault= takes.
    uint64_t (*given)(const board_faults& f);
};

std::span<const board_setting> board_setting_table();
std::span<const board_fault> board_fault_table();

}  // namespace sim
