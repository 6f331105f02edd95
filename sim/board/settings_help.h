// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// FLOAT_BOARD=help's part from the virtual board: a line for each setting
// and fault.

#include <cstdio>

namespace sim {

void print_settings_help(FILE* out);

}  // namespace sim
