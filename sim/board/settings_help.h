// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// FLOAT_BOARD=help's part from the virtual board: a line for each setting
// and fault, what the audio figures of summary.json mean and what a
// timeline holds.

#include <cstdio>
#include <span>

#include "sim/board/settings_table.h"

namespace sim {

void print_settings_help(FILE* out);
// The control socket's part of it: its commands, events and run-time
// faults.
void print_control_help(FILE* out);
// The summary's audio figures that need saying, one line each.
std::span<const help_line> figures_help();
// What a timeline holds, a line for each part.
std::span<const help_line> timeline_help();

}  // namespace sim
