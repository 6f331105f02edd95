// SPDX-License-Identifier: GPL-2.0-or-later
// events.csv as a capture: the frame selects' rows, the rows nothing can
// precede any more at the beat, the rest at the end. Its other rows come
// where the board sees them.

#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

bool open(virtual_board& b, std::string* path) {
    *path = b.settings.out + "/" + EVENTS_FILE;
    return events_open(b.events, b.settings.out, &b.capture_errors);
}

void select(virtual_board& b, const frame_select& s, const frame_view&, uint64_t checksum) {
    event_frame(b.events, s.t_ns, s.start_frame, frame_reader_active(s.fr), checksum,
                mixer_layer_x(s.mix, 2), mixer_layer_y(s.mix, 2));
}

void beat(virtual_board& b, const events_settled& settled) {
    std::vector<event_row> rows;
    {
        std::lock_guard lock(b.events.mu);
        rows = events_take_before(b.events, settled.before_ns);
    }
    events_write(b.events, rows, settled.place_ns);
}

void finish(virtual_board& b, const capture_end&) {
    events_close(b.events);
}

}  // namespace

extern const capture_unit events_capture = {
    .name = "events", .open = open, .select = select, .beat = beat, .finish = finish};

}  // namespace sim
