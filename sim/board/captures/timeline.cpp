// SPDX-License-Identifier: GPL-2.0-or-later
// timeline=FILE as a capture: made before the folder is touched, the
// board's events as instants, slices and counters, the program threads'
// tracks, the settled rows at the beat, the closing bracket at the end. The
// FIFO's fill and the waits come on the access path (capture_set.h).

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
    // The kernel ends each argument with a NUL, so the stream is binary and read whole before it
    // is split. If it cannot be opened, the text is empty and the list of arguments stays empty.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(cmdline), {}};
    for (size_t at = 0; at < text.size();) {
        // The last argument may lack its NUL: find then gives npos, and min cuts that to the
        // text's size. Empty arguments are kept: "ab\0\0c\0" has size 6 and gives "ab" (0 to 2),
        // "" (at 3) and "c" (4 to 5), then at is 6 and the loop ends without an extra empty one.
        const size_t end = std::min(text.find('\0', at), text.size());
        meta.arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    meta.settings = s.given;
    return meta;
}

bool open(virtual_board& b, std::string* path) {
    const board_settings& s = b.settings;
    // No timeline asked for is a success, with the path left alone; the path is set before the
    // open so that a refusal can name the file.
    if (s.timeline.empty()) return true;
    *path = s.timeline;
    return timeline_open(b.timeline, s.timeline, timeline_meta_of(s), &b.capture_errors);
}

void event(virtual_board& b, const board_event& e) {
    timeline_log& tl = b.timeline;
    // The walk brings the board's events here whether or not a timeline was asked for.
    if (!tl.on) return;
    switch (e.kind) {
        case board_event_kind::frame_select:
            return timeline_frame(tl, e.t_ns, e.start, e.picture, e.frame, e.checksum, e.x, e.y);
        case board_event_kind::underrun:
            // The length goes on in nanoseconds, while events.csv divides the same field by 1000
            // for its row.
            return timeline_underrun(tl, e.t_ns, e.length_ns);
        case board_event_kind::pass_gap:
            return timeline_pass_gap(tl, e.t_ns, e.length_ns);
        case board_event_kind::overrun:
            return timeline_overrun(tl, e.t_ns);
        case board_event_kind::fifo_clear:
            return timeline_fifo_clear(tl, e.t_ns);
        case board_event_kind::codec_write:
            return timeline_codec_write(tl, e.t_ns, e.codec_reg, e.codec_value);
        case board_event_kind::guest_error:
            return timeline_guest_error(tl, e.t_ns, e.detail, e.reg, e.value);
        case board_event_kind::bus_error:
            return timeline_bus_error(tl, e.t_ns, e.detail, e.value);
        case board_event_kind::capture_failure:
            return timeline_capture_failure(tl, e.t_ns, e.file, e.detail);
        case board_event_kind::snapshot:
            // The picture's own frame_select has already come by now: select_seen walks that event
            // before the select hooks, one of which makes this one.
            return timeline_snapshot(tl, e.t_ns, e.picture, e.file);
        case board_event_kind::codec_nack:
            return timeline_codec_nack(tl, e.t_ns, e.byte, e.address);
        case board_event_kind::dac_rate:
            return timeline_dac_rate(tl, e.t_ns, e.hz);
        // These two have rows in events.csv but leave no mark on the timeline.
        case board_event_kind::codec_warning:
        case board_event_kind::memdev_refusal:
            return;
    }
}

void beat(virtual_board& b, const events_settled& settled) {
    if (b.timeline.on) timeline_beat(b.timeline, settled.before_ns, settled.place_ns);
}

void finish(virtual_board& b, const capture_end&) {
    // Unlike the other hooks this one does not look at the flag, so the close is also reached in a
    // run without a timeline.
    timeline_close(b.timeline);
}

void thread_begins(virtual_board& b, int64_t start_ns) {
    if (b.timeline.on) timeline_thread_begins(b.timeline, start_ns);
}

void thread_rests(virtual_board& b) {
    if (b.timeline.on) timeline_thread_rests(b.timeline);
}

}  // namespace

// With outside_folder set, a file that cannot be opened refuses the run while an earlier run's
// captures are still whole. Frames arrive through the event hook, which already carries the
// checksum and place, so select stays null.
extern const capture_unit timeline_capture = {.name = "timeline",
                                              .outside_folder = true,
                                              .open = open,
                                              .event = event,
                                              .thread_begins = thread_begins,
                                              .thread_rests = thread_rests,
                                              .beat = beat,
                                              .finish = finish};

}  // namespace sim
