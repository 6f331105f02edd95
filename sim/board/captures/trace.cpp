// SPDX-License-Identifier: GPL-2.0-or-later
// trace.csv (trace=1) as a capture. Its rows are added on the access path
// itself (bus_access.cpp), one look at a flag per access when it is off.

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

bool open(virtual_board& b, std::string* path) {
    if (!b.settings.trace) return true;
    *path = b.settings.out + "/" + TRACE_FILE;
    return trace_open(b.trace, b.settings.out, &b.capture_errors);
}

}  // namespace

// What stdio holds goes to the file at the beat; the file is closed at the
// end.
extern const capture_unit trace_capture = {
    .name = "trace",
    .open = open,
    .flush = [](virtual_board& b) { trace_flush(b.trace); },
    .finish = [](virtual_board& b, const capture_end&) { trace_close(b.trace); }};

}  // namespace sim
