// SPDX-License-Identifier: GPL-2.0-or-later
// timeline=FILE as a capture: made before the folder is touched, the frame
// selects' slices, the settled rows at the beat, the closing bracket at the
// end. Its other rows come where the board sees them.

#include <fstream>
#include <iterator>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

// The program's name and arguments, as the kernel has them.
timeline_meta timeline_meta_of(const board_settings& s) {
    timeline_meta meta;
    meta.program = program_invocation_short_name;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(cmdline), {}};
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\0', at), text.size());
        meta.arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    meta.settings = s.given;
    return meta;
}

bool open(virtual_board& b, std::string* path) {
    const board_settings& s = b.settings;
    if (s.timeline.empty()) return true;
    *path = s.timeline;
    return timeline_open(b.timeline, s.timeline, timeline_meta_of(s), &b.capture_errors);
}

void select(virtual_board& b, const frame_select& s, const frame_view&, uint64_t checksum) {
    if (!b.timeline.on) return;
    timeline_frame(b.timeline, s.t_ns, s.start_frame, s.picture, frame_reader_active(s.fr),
                   checksum, mixer_layer_x(s.mix, 2), mixer_layer_y(s.mix, 2));
}

void beat(virtual_board& b, const events_settled& settled) {
    if (b.timeline.on) timeline_beat(b.timeline, settled.before_ns, settled.place_ns);
}

void finish(virtual_board& b, const capture_end&) {
    timeline_close(b.timeline);
}

}  // namespace

extern const capture_unit timeline_capture = {.name = "timeline",
                                              .outside_folder = true,
                                              .open = open,
                                              .select = select,
                                              .beat = beat,
                                              .finish = finish};

}  // namespace sim
