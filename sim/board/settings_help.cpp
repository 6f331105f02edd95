// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings_help.h"

#include <array>
#include <string>

#include "sim/board/board_parts.h"
#include "sim/control/control_table.h"

namespace sim {

namespace {

// Prints the virtual board's part of the help text in two aligned columns. Settings and faults
// come from the shared row tables and the socket's commands and events from the control tables, so
// only the texts on figures and timeline are kept here. print_settings_help writes its sections in
// order and ends by calling print_control_help, which also works alone. The two span functions
// hand out views of the constant arrays, valid for the whole run.
constexpr std::array kFigures{
    help_line{"underruns", "the DAC found the FIFO empty while a stream played"},
    help_line{"pass_gaps", "the pauses between a player's passes, not underruns"},
    help_line{"pass_gap_ms", "their total length"},
    help_line{"dac_lag_max_ms", "realtime: the most a busy host held the DAC behind"},
};

// What timeline=FILE holds, as the viewers name it.
constexpr std::array kTimeline{
    help_line{"main, video", "a track a thread: fifo wait, i2c wait, usleep, picture"},
    help_line{"counters", "fifo fill, window x and y, dac rate"},
    help_line{"instants", "frame select (picture, checksum), underrun, pass gap,"},
    help_line{"", "overrun, fifo clear, codec write, codec nack, guest error,"},
    help_line{"", "bus error, capture failure, snapshot"},
    help_line{"run", "the settings and the program's arguments, at time 0"},
};

void print_line(FILE* out, std::string_view item, std::string_view meaning) {
    // A string_view need not end in a null byte, so both texts go with their length as precision.
    // The item is padded to 17 columns; an empty item gives 17 blanks, which lines up a continued
    // meaning.
    fprintf(out, "    %-17.*s%.*s\n", int(item.size()), item.data(), int(meaning.size()),
            meaning.data());
}

void print_line(FILE* out, const help_line& l) {
    print_line(out, l.item, l.meaning);
}

}  // namespace

void print_settings_help(FILE* out) {
    fprintf(out, "  settings of the virtual board, comma-separated after virtual:\n");
    // The inner loop has to bind its line by reference, because help_meaning knows a row's first
    // line by its address. The empty second slot of a one-form setting is skipped.
    for (const board_setting& row : board_setting_table())
        for (const help_line& l : row.help)
            if (!l.item.empty()) print_line(out, l.item, help_meaning(row, l));
    fprintf(out, "  faults:\n");
    for (const board_fault& row : board_fault_table()) print_line(out, row.help);
    fprintf(out, "  figures in summary.json (also on the status line):\n");
    for (const help_line& l : kFigures) print_line(out, l);
    fprintf(out, "  in timeline=FILE (open it in ui.perfetto.dev or chrome://tracing):\n");
    for (const help_line& l : kTimeline) print_line(out, l);
    print_control_help(out);
}

void print_control_help(FILE* out) {
    fprintf(out, "  commands on the control=PATH socket (float-board-ctl(1), JSON lines):\n");
    for (const control_command_row& row : control_command_table())
        print_line(out, {row.name, row.meaning});
    fprintf(out, "  its events (subscribe):\n");
    for (const control_event_row& row : control_event_table())
        print_line(out, {row.name, row.meaning});
    std::string names;
    for (std::string_view n : run_time_fault_names())
        names += (names.empty() ? "" : ", ") + std::string(n);
    fprintf(out, "  its run-time faults (fault set, clear): %s\n", names.c_str());
}

std::span<const help_line> timeline_help() {
    return kTimeline;
}

std::span<const help_line> figures_help() {
    return kFigures;
}

}  // namespace sim
