// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The control socket's commands and events, one row each. The request
// parser, the greeting, FLOAT_BOARD=help and float-virtual-board(7)'s
// CONTROL section are made from these rows or held to them by a test.

#include <array>
#include <span>
#include <string_view>

#include "sim/view/board_controls.h"

namespace sim {

enum class arg_type { integer, string, names };

struct control_arg {
    std::string_view name;
    arg_type type;
};

enum class control_command {
    query_status,
    query_settings,
    pause,
    resume,
    run_until,
    snapshot,
    fault,
    subscribe,
    unsubscribe,
    stop,
};

struct control_command_row {
    std::string_view name;
    control_command id;
    // Its arguments: all of them, or with `one_of` exactly one.
    std::array<control_arg, 2> args;
    bool one_of;
    std::string_view usage;  // the arguments as the pages write them
    std::string_view meaning;
};

struct control_event_row {
    std::string_view name;
    board_event_kind kind;
    std::string_view data;  // the members of its "data"
    std::string_view meaning;
};

std::span<const control_command_row> control_command_table();
std::span<const control_event_row> control_event_table();

// The row of a command or an event by name, or null.
const control_command_row* control_command_find(std::string_view name);
const control_event_row* control_event_find(std::string_view name);
const control_event_row& control_event_of(board_event_kind kind);

}  // namespace sim
