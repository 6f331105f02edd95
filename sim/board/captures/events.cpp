// SPDX-License-Identifier: GPL-2.0-or-later
// events.csv as a capture: a row for each of the board's events it lists,
// the rows nothing can precede any more at the beat, the rest at the end.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

bool open(virtual_board& b, std::string* path) {
    *path = b.settings.out + "/" + EVENTS_FILE;
    return events_open(b.events, b.settings.out, &b.capture_errors);
}

// The event kinds events.csv has a row for: the row's name and its side
// (which orders rows of the same time: ordered_rows.h). The others are
// none of its.
struct events_kind {
    board_event_kind kind;
    std::string_view name;
    event_side side;
};
constexpr events_kind kKinds[] = {
    {board_event_kind::frame_select, "frame", event_side::video},
    {board_event_kind::underrun, "underrun", event_side::audio},
    {board_event_kind::pass_gap, "pass-gap", event_side::audio},
    {board_event_kind::fifo_clear, "fifo-clear", event_side::audio},
    {board_event_kind::codec_write, "codec", event_side::audio},
    {board_event_kind::codec_warning, "codec-warning", event_side::audio},
    {board_event_kind::codec_nack, "codec-nack", event_side::audio},
    {board_event_kind::guest_error, "guest-error", event_side::board},
    {board_event_kind::bus_error, "bus-error", event_side::board},
    {board_event_kind::memdev_refusal, "memdev-refused", event_side::board},
};

// The row of an event, with the fields it gives: a frame select's frame,
// checksum and place, a dry spell's length, the others' reg, value and
// detail as they come.
void event(virtual_board& b, const board_event& e) {
    const auto* k = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const events_kind& row) { return row.kind == e.kind; });
    if (k == std::end(kKinds)) return;
    event_fields f{.event = k->name, .reg = e.reg, .value = e.value, .detail = e.detail};
    std::string frame, x, y, length;
    char sum[24];
    if (e.kind == board_event_kind::frame_select) {
        if (e.start) f.event = "frame-start";
        frame = std::to_string(e.frame);
        snprintf(sum, sizeof sum, "0x%016llX", static_cast<unsigned long long>(e.checksum));
        x = std::to_string(e.x);
        y = std::to_string(e.y);
        f.frame = frame;
        f.checksum = sum;
        f.x = x;
        f.y = y;
    } else if (e.kind == board_event_kind::underrun || e.kind == board_event_kind::pass_gap) {
        length = std::to_string(e.length_ns / 1000);
        f.length_us = length;
    }
    event_add(b.events, e.t_ns, k->side, f);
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
    .name = "events", .open = open, .event = event, .beat = beat, .finish = finish};

}  // namespace sim
