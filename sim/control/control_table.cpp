// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/control/control_table.h"

namespace sim {

namespace {

// Two constant tables, one of commands and one of events, and the lookups over them. A search by
// name scans the rows for an exact match and gives null when none fits, while a lookup by kind
// uses the kind's value as the index, so the event rows must follow the enum's order, which is
// checked as the program is compiled. Nothing here changes at run time, so any thread may read the
// tables without a lock. kNone fills an argument place that a command leaves free; its type reads
// as integer, so only the empty name marks it as unused.
constexpr control_arg kNone{};

// The order of the rows is the order of the greeting, the help and the page.
constexpr std::array kCommands{
    control_command_row{"query-status",
                        control_command::query_status,
                        {kNone, kNone},
                        false,
                        "",
                        "board time, pace, paused, figures, DAC rate, window, shown picture"},
    control_command_row{"query-settings",
                        control_command::query_settings,
                        {kNone, kNone},
                        false,
                        "",
                        "the settings as in effect, defaults included"},
    control_command_row{"pause",
                        control_command::pause,
                        {kNone, kNone},
                        false,
                        "",
                        "board time stands still (as the window's space key)"},
    control_command_row{
        "resume", control_command::resume, {kNone, kNone}, false, "", "board time goes on"},
    control_command_row{
        "run-until",
        control_command::run_until,
        {control_arg{"time_ns", arg_type::integer}, control_arg{"picture", arg_type::integer}},
        true,
        "{\"time_ns\": N} or {\"picture\": N}",
        "run on and pause there; replies when there"},
    control_command_row{"snapshot",
                        control_command::snapshot,
                        {control_arg{"path", arg_type::string}, kNone},
                        false,
                        "{\"path\": FILE}",
                        "a PNG of the mixer output now, as snap= takes them"},
    control_command_row{
        "fault",
        control_command::fault,
        {control_arg{"set", arg_type::string}, control_arg{"clear", arg_type::string}},
        true,
        "{\"set\": NAME[@SECONDS]} or {\"clear\": NAME[@SECONDS]}",
        "a run-time fault on or off from now on"},
    control_command_row{"subscribe",
                        control_command::subscribe,
                        {control_arg{"events", arg_type::names}, kNone},
                        false,
                        "{\"events\": [NAME...]}",
                        "this connection hears of these events"},
    control_command_row{"unsubscribe",
                        control_command::unsubscribe,
                        {control_arg{"events", arg_type::names}, kNone},
                        false,
                        "{\"events\": [NAME...]}",
                        "and no longer of these"},
    control_command_row{"stop",
                        control_command::stop,
                        {kNone, kNone},
                        false,
                        "",
                        "ends the run as stop= does (\"end\": \"control\")"},
};

// A row's place is its kind's value, so a new kind needs its row at the same position as in the
// enum, not just at the end. "snapshot" is a command's name as well; the two tables are searched
// apart, so the names do not clash.
constexpr std::array kEvents{
    control_event_row{"frame-select", board_event_kind::frame_select,
                      "start, picture, frame, checksum, x, y", "a frame select, as in events.csv"},
    control_event_row{"underrun", board_event_kind::underrun, "length_ns",
                      "the DAC found the FIFO empty while a stream played"},
    control_event_row{"pass-gap", board_event_kind::pass_gap, "length_ns",
                      "the pause between two passes of a player"},
    control_event_row{"overrun", board_event_kind::overrun, "", "a sample pushed into a full FIFO"},
    control_event_row{"fifo-clear", board_event_kind::fifo_clear, "", "the FIFO cleared"},
    control_event_row{"codec-write", board_event_kind::codec_write, "reg, value",
                      "a codec register written over I2C"},
    control_event_row{"guest-error", board_event_kind::guest_error, "reg, value, detail",
                      "a driver's wrong access"},
    control_event_row{"bus-error", board_event_kind::bus_error, "value, detail",
                      "an access that reached no device"},
    control_event_row{"capture-failure", board_event_kind::capture_failure, "file, detail",
                      "a capture could not be written"},
    control_event_row{"snapshot", board_event_kind::snapshot, "picture, file",
                      "a snapshot taken (snap=, or the snapshot command)"},
};
// The array takes its size from the rows written, so a forgotten row would only make it shorter.
// The order check below walks just the rows present and would still pass if the last one were
// missing.
static_assert(kEvents.size() == BOARD_EVENT_KINDS);

// Row i must hold the kind of value i. With the underrun and pass-gap rows swapped, row 1 would
// hold pass_gap, whose value is 2, and the build would stop.
constexpr bool events_in_kind_order() {
    for (size_t i = 0; i < kEvents.size(); ++i)
        if (unsigned(kEvents[i].kind) != i) return false;
    return true;
}
static_assert(events_in_kind_order(), "a row per event kind, in the kinds' order");

}  // namespace

// The span covers an array that lives as long as the program, so callers may keep it.
std::span<const control_command_row> control_command_table() {
    return kCommands;
}

std::span<const control_event_row> control_event_table() {
    return kEvents;
}

// Case and hyphens count: "run-until" finds its row, "run_until" gives null. The pointer leads
// into the table itself, so it stays valid and is not to be freed.
const control_command_row* control_command_find(std::string_view name) {
    for (const control_command_row& row : kCommands)
        if (row.name == name) return &row;
    return nullptr;
}

const control_event_row* control_event_find(std::string_view name) {
    for (const control_event_row& row : kEvents)
        if (row.name == name) return &row;
    return nullptr;
}

// Constant time, with no search and no range check: the kind must be one of the enum's own, 0 to
// 9. pass_gap, of value 2, gives the third row.
const control_event_row& control_event_of(board_event_kind kind) {
    return kEvents[unsigned(kind)];
}

}  // namespace sim
