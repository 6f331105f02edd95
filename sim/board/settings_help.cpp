// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings_help.h"

#include <array>

namespace sim {

namespace {

constexpr std::array kFigures{
    help_line{"underruns", "the DAC found the FIFO empty while a stream played"},
    help_line{"pass_gaps", "the pauses between a player's passes, not underruns"},
    help_line{"pass_gap_ms", "their total length"},
    help_line{"dac_lag_max_ms", "realtime: the most a busy host held the DAC behind"},
};

void print_line(FILE* out, const help_line& l) {
    fprintf(out, "    %-17.*s%.*s\n", int(l.item.size()), l.item.data(), int(l.meaning.size()),
            l.meaning.data());
}

}  // namespace

void print_settings_help(FILE* out) {
    fprintf(out, "  settings of the virtual board, comma-separated after virtual:\n");
    for (const board_setting& row : board_setting_table())
        for (const help_line& l : row.help)
            if (!l.item.empty()) print_line(out, l);
    fprintf(out, "  faults:\n");
    for (const board_fault& row : board_fault_table()) print_line(out, row.help);
    fprintf(out, "  figures in summary.json (also on the status line):\n");
    for (const help_line& l : kFigures) print_line(out, l);
}

std::span<const help_line> figures_help() {
    return kFigures;
}

}  // namespace sim
