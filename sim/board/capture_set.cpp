// SPDX-License-Identifier: GPL-2.0-or-later
// The table of captures, and the board's walks over it.

#include "sim/board/capture_set.h"

#include <array>

namespace sim {

// One file each in captures/.
extern const capture_unit events_capture, wav_capture_unit, frames_capture, snapshots_capture,
    view_feed_capture, trace_capture, timeline_capture, control_feed_capture;

namespace {

// The end walks the table backwards, so that the timeline, first, shows
// the others' failures until it closes; of the files in the folder
// events.csv is made first, so that a folder that takes no files is
// refused naming it.
const std::array kCaptures = {
    &timeline_capture,  &events_capture,    &wav_capture_unit, &frames_capture,
    &snapshots_capture, &view_feed_capture, &trace_capture,    &control_feed_capture,
};

}  // namespace

bool captures_open(virtual_board& b, bool outside_folder, std::string* path) {
    for (const capture_unit* c : kCaptures)
        if (c->open && c->outside_folder == outside_folder && !c->open(b, path)) return false;
    return true;
}

void captures_dac(virtual_board& b, const dac_piece& p, const sample_pair* pairs) {
    for (const capture_unit* c : kCaptures)
        if (c->dac) c->dac(b, p, pairs);
}

void captures_select(virtual_board& b, const frame_select& s, const frame_view& frame,
                     uint64_t checksum) {
    for (const capture_unit* c : kCaptures)
        if (c->select) c->select(b, s, frame, checksum);
}

void captures_event(virtual_board& b, const board_event& e) {
    for (const capture_unit* c : kCaptures)
        if (c->event) c->event(b, e);
}

void captures_thread_begins(virtual_board& b, int64_t start_ns) {
    for (const capture_unit* c : kCaptures)
        if (c->thread_begins) c->thread_begins(b, start_ns);
}

void captures_thread_rests(virtual_board& b) {
    for (const capture_unit* c : kCaptures)
        if (c->thread_rests) c->thread_rests(b);
}

void captures_flush(virtual_board& b) {
    for (const capture_unit* c : kCaptures)
        if (c->flush) c->flush(b);
}

void captures_beat(virtual_board& b, const events_settled& settled) {
    for (const capture_unit* c : kCaptures)
        if (c->beat) c->beat(b, settled);
}

void captures_finish(virtual_board& b, const capture_end& end) {
    for (auto c = kCaptures.rbegin(); c != kCaptures.rend(); ++c)
        if ((*c)->finish) (*c)->finish(b, end);
}

}  // namespace sim
