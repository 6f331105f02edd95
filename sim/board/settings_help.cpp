// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings_help.h"

#include <array>

namespace sim {

namespace {

constexpr std::array kSettings{
    help_line{"out=DIR", "capture folder (default board-out, made if missing)"},
    help_line{"pace=realtime", "board time is wall time (the default)"},
    help_line{"pace=fast", "board time is virtual and deterministic"},
    help_line{"stop=SECONDS", "the run ends at this board time"},
    help_line{"snap=N", "PNG snapshot every N pictures (default 250, ~8% CPU; 0 none)"},
    help_line{"snap_keep=N", "snapshot files kept, evenly thinned (default 500, 0 all)"},
    help_line{"frames=1", "every shown picture appended to shown.bgr0 (raw 640x480 BGR0)"},
    help_line{"trace=1", "every register access in trace.csv"},
    help_line{"bus_ns=N", "cost of one register access in ns (default 200)"},
    help_line{"depth=N", "sample FIFO depth in pairs (default 256)"},
    help_line{"fps=N", "the board's picture rate, frame selects a second (default 25)"},
    help_line{"strict=1", "the first bus or guest error ends the run with status 1"},
    help_line{"quiet=1", "no start and end lines on standard error"},
    help_line{"fault=A+B...", "parts of the board that fail, from the faults below"},
    help_line{"view=window", "the mixer output live in a window; window:WxH sizes it (960x540)"},
    help_line{"view=none", "no window (pace=realtime opens one when a display is there)"},
    help_line{"sound=1", "the DAC stream on the sound device (realtime default when one is)"},
    help_line{"sound=0", "no sound"},
    help_line{"record=FILE", "output and sound as .mkv (FFV1+FLAC, lossless) or .mp4 (H.264+AAC)"},
};

constexpr std::array kFaults{
    help_line{"open", "opening the memory device fails"},
    help_line{"mmap", "mapping the register window fails"},
    help_line{"axi-mmap", "mapping the frame-buffer window fails"},
    help_line{"munmap", "unmapping a window fails"},
    help_line{"thread", "the video thread cannot be created"},
    help_line{"i2c-nack", "the codec never acknowledges"},
    help_line{"i2c-nack@N", "the codec stops acknowledging from the Nth byte on the bus"},
    help_line{"i2c-nack-once@N", "the codec misses the Nth byte only"},
    help_line{"i2c-busy", "the I2C master stays busy"},
    help_line{"fifo-full", "the sample FIFO never drains"},
};

void print_lines(FILE* out, std::span<const help_line> lines) {
    for (const help_line& l : lines)
        fprintf(out, "    %-17.*s%.*s\n", int(l.item.size()), l.item.data(), int(l.meaning.size()),
                l.meaning.data());
}

}  // namespace

std::span<const help_line> settings_help() {
    return kSettings;
}

std::span<const help_line> faults_help() {
    return kFaults;
}

void print_settings_help(FILE* out) {
    fprintf(out, "  settings of the virtual board, comma-separated after virtual:\n");
    print_lines(out, kSettings);
    fprintf(out, "  faults:\n");
    print_lines(out, kFaults);
}

}  // namespace sim
