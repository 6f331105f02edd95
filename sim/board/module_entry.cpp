// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual-board module's entry points: the settings parsed, the board
// made and installed behind the seam, and the run's watcher and ending
// started.

#include <cstdio>
#include <string>
#include <vector>

#include "sim/board/board_parts.h"
#include "sim/board/module_entry.h"
#include "sim/board/settings_help.h"

namespace sim {

namespace {

void print_start_line(const board_settings& s) {
    if (s.quiet) return;
    // Without stop= a fast run goes on at a full core for as long as the
    // program does (floatjuke: for ever), so the line says how it ends.
    char stop[80] = "";
    if (s.stop_s > 0)
        snprintf(stop, sizeof stop, ", stop after %g s", s.stop_s);
    else if (s.pace == board_pace::fast)
        snprintf(stop, sizeof stop,
                 ", runs until the program ends or Ctrl-C or SIGTERM stops it (no stop=)");
    fprintf(stderr, "virtual board: pace=%s%s, captures in %s\n",
            s.pace == board_pace::fast ? "fast" : "realtime", stop, s.out.c_str());
}

}  // namespace

}  // namespace sim

// The module's only visible symbols: sim is compiled hidden, and the
// version script (virtual_board.map) keeps the rest out.
extern "C" {

const int float_virtual_board_abi = kBoardModuleAbi;

int float_virtual_board_start(const char* settings, const char* const* inputs) {
    using namespace sim;
    static bool started = false;
    if (started) return 0;
    started = true;
    signals_take();

    const parsed_settings choice = parse_board_settings(settings);
    if (!choice.error.empty()) {
        fprintf(stderr, "%s\n", choice.error.c_str());
        return 1;
    }
    std::string error;
    std::vector<std::string> files;
    for (; inputs && *inputs; ++inputs) files.emplace_back(*inputs);
    virtual_board* b = board_create(choice.settings, &error, files);
    if (!b) {
        fprintf(stderr, "virtual board: %s\n", error.c_str());
        return 1;
    }
    print_start_line(choice.settings);
    board_install(*b);
    process_end_install(*b);
    watcher_start(*b);
    return 0;
}

void float_virtual_board_help(FILE* out) {
    sim::print_settings_help(out);
}

}  // extern "C"
