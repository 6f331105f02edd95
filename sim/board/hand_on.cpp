// SPDX-License-Identifier: GPL-2.0-or-later
// What an access set off, handed on once its side's lock is released: the
// DAC's output to the WAV and the view, frame selects to the events, the
// timeline, shown.bgr0, the snapshots and the view.

#include "sim/board/hand_on.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/capture/checksum.h"

namespace sim {

namespace {

// A thread at work inside the board for long (a snapshot, a wait for the
// recorder) is busy, not idle, whatever its touches say.
struct busy_guard {
    virtual_board& b;
    explicit busy_guard(virtual_board& board) : b(board) { b.capturing.fetch_add(1); }
    ~busy_guard() { b.capturing.fetch_sub(1); }
};

void dac_piece_seen(virtual_board& b, const dac_piece& p, const sample_pair* pairs) {
    audio_side& a = b.audio;
    const view_events& view = b.view;
    switch (p.what) {
        case dac_piece::kind::start:
            wav_prepare(a.wav, p.rate);
            return;
        case dac_piece::kind::play:
            wav_write(a.wav, pairs, p.n, p.rate);
            // A recorder in fast pace may hold the thread until it has room.
            if (view.dac_play) [[unlikely]] {
                const busy_guard busy(b);
                view.dac_play(view.ctx, pairs, p.n, p.rate, p.first_ns);
            }
            return;
        case dac_piece::kind::silence:
            wav_silence(a.wav, p.n, p.rate);
            if (view.dac_silence) view.dac_silence(view.ctx, p.n, p.rate, p.first_ns);
            return;
    }
}

void capture_picture(virtual_board& b, const frame_select& s, const frame_view& view) {
    video_side& v = b.video;
    // The file keeps whole pictures only, even after a hard kill.
    if (frames_is_open(v.frames) && view.pixels &&
        !frames_write(v.frames, static_cast<const uint8_t*>(view.pixels), view.bytes()))
        capture_failed(b.capture_errors, FRAMES_FILE, errno);
    if (b.settings.snap == 0 || s.picture % b.settings.snap != 0) return;
    // The worker composes and encodes; here only the picture is copied. With
    // fast pacing the worker is waited for when it still has the last one
    // (board time does not move meanwhile); in real time a snapshot it cannot
    // take yet is dropped rather than holding up the program. After a file
    // that could not be written no more are taken; the contact sheet shows
    // those written.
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
    job.width = view.pixels ? view.width : 0;
    job.height = view.pixels ? view.height : 0;
    job.pixels.assign(view.pixels, view.pixels + (view.pixels ? view.bytes() : 0));
    snapshot_push(q, v.contact, std::move(job));
    if (b.timeline.on) [[unlikely]]
        timeline_snapshot(b.timeline, s.t_ns, s.picture, snapshot_name(s.picture));
    if (control_wants(b.control_ev, board_event_kind::snapshot)) [[unlikely]] {
        const std::string name = snapshot_name(s.picture);
        control_tell(b, {.kind = board_event_kind::snapshot,
                         .t_ns = s.t_ns,
                         .picture = s.picture,
                         .file = name});
    }
}

void select_seen(virtual_board& b, const frame_select& s) {
    const busy_guard busy(b);
    const std::span<const uint8_t> memory = memdev_axi_memory(b.memdev);
    const frame_view view = frame_reader_scan(s.fr, memory);
    const uint64_t sum = view.pixels ? picture_checksum({view.pixels, view.bytes()}) : 0;
    const int frame = frame_reader_active(s.fr);
    const int x = mixer_layer_x(s.mix, 2), y = mixer_layer_y(s.mix, 2);
    event_frame(b.events, s.t_ns, s.start_frame, frame, sum, x, y);
    if (b.timeline.on) [[unlikely]]
        timeline_frame(b.timeline, s.t_ns, s.start_frame, s.picture, frame, sum, x, y);
    if (control_wants(b.control_ev, board_event_kind::frame_select)) [[unlikely]]
        control_tell(b, {.kind = board_event_kind::frame_select,
                         .t_ns = s.t_ns,
                         .start = s.start_frame,
                         .picture = s.picture,
                         .frame = frame,
                         .checksum = sum,
                         .x = x,
                         .y = y});
    if (s.start_frame) return;
    capture_picture(b, s, view);
    if (b.view.picture) b.view.picture(b.view.ctx, s.mix, view, s.t_ns);
    // A run-until's picture: the thread that showed it is held at its next
    // access, which comes after this.
    if (b.until.picture.load(std::memory_order_relaxed) != 0) [[unlikely]]
        until_picture_shown(b, s.picture, s.t_ns);
}

}  // namespace

void dac_hand_on(virtual_board& b) {
    audio_side& a = b.audio;
    const std::lock_guard order(a.hand_mu);
    {
        const std::lock_guard lock(b.audio_mu);
        std::swap(a.played, a.handing);
    }
    const sample_pair* pairs = a.handing.pairs.data();
    for (const dac_piece& p : a.handing.pieces) {
        if (!a.hand_closed) dac_piece_seen(b, p, pairs);
        if (p.what == dac_piece::kind::play) pairs += p.n;
    }
    a.handing.pieces.clear();
    a.handing.pairs.clear();
}

void pictures_hand_on(virtual_board& b) {
    video_side& v = b.video;
    const std::lock_guard order(v.hand_mu);
    {
        const std::lock_guard lock(b.video_mu);
        std::swap(v.selected, v.handing);
    }
    if (!v.hand_closed)
        for (const frame_select& s : v.handing) select_seen(b, s);
    v.handing.clear();
}

void hand_on_output(virtual_board& b) {
    const uint8_t what = after_access;
    after_access &= after_strict_end;
    if (what & after_dac) dac_hand_on(b);
    if (what & after_pictures) pictures_hand_on(b);
}

void hand_on(virtual_board& b) {
    hand_on_output(b);
    if (after_access & after_strict_end) strict_end(b);
}

}  // namespace sim
