// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings_help.h"

#include "sim/board/settings_table.h"

namespace sim {

namespace {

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
}

}  // namespace sim
