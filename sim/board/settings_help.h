// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One line for each setting and fault of the virtual board, for
// FLOAT_BOARD=help.

#include <cstdio>
#include <span>
#include <string_view>

namespace sim {

struct help_line {
    std::string_view item;  // as written in FLOAT_BOARD
    std::string_view meaning;
};

std::span<const help_line> settings_help();
std::span<const help_line> faults_help();
void print_settings_help(FILE* out);

}  // namespace sim
