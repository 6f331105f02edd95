// SPDX-License-Identifier: GPL-2.0-or-later
// The snapshots (snap=N) and their contact sheet as a capture: every Nth
// picture shown goes to the snapshot worker, and the sheet is written at
// the end.

#include <cerrno>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

// The worker composes and encodes; here only the picture is copied. With
// fast pacing the worker is waited for when it still has the last one
// (board time does not move meanwhile); in real time a snapshot it cannot
// take yet is dropped rather than holding up the program. After a file
// that could not be written no more are taken; the contact sheet shows
// those written.
void select(virtual_board& b, const frame_select& s, const frame_view& frame, uint64_t) {
    if (s.start_frame || b.settings.snap == 0 || s.picture % b.settings.snap != 0) return;
    video_side& v = b.video;
    snapshot_queue& q = v.snaps;
    if (!q.on_failure) {
        q.on_failure = [&b](const std::string& name, int err) {
            capture_failed(b.capture_errors, name, err);
        };
        q.keep_files = b.settings.snap_keep;
    }
    snapshot_job job;
    if (!snapshot_take_job(q, job, b.settings.pace == board_pace::fast)) return;
    job.name = snapshot_name(s.picture);
    job.path = b.settings.out + "/" + job.name;
    job.picture = s.picture;
    job.t_ns = s.t_ns;
    job.mix = s.mix;
    job.width = frame.pixels ? frame.width : 0;
    job.height = frame.pixels ? frame.height : 0;
    job.pixels.assign(frame.pixels, frame.pixels + (frame.pixels ? frame.bytes() : 0));
    const std::string name = job.name;
    snapshot_push(q, v.contact, std::move(job));
    captures_event(
        b,
        {.kind = board_event_kind::snapshot, .t_ns = s.t_ns, .picture = s.picture, .file = name});
}

void finish(virtual_board& b, const capture_end&) {
    video_side& v = b.video;
    snapshot_finish(v.snaps);
    if (!v.contact.kept.empty() &&
        !contact_sheet_write(b.settings.out + "/" + CONTACT_FILE, v.contact.kept))
        capture_failed(b.capture_errors, CONTACT_FILE, errno);
}

}  // namespace

extern const capture_unit snapshots_capture = {
    .name = "snapshots", .select = select, .finish = finish};

}  // namespace sim
