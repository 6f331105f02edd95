// SPDX-License-Identifier: GPL-2.0-or-later
// What an access set off, handed on once its side's lock is released: the
// DAC's output and the frame selects, to the captures (capture_set.h).

#include "sim/board/hand_on.h"

#include <cerrno>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"
#include "sim/capture/checksum.h"

namespace sim {

namespace {

void select_seen(virtual_board& b, const frame_select& s) {
    const busy_guard busy(b);
    const std::span<const uint8_t> memory = memdev_axi_memory(b.memdev);
    const frame_view frame = frame_reader_scan(s.fr, memory);
    const uint64_t sum = frame.pixels ? picture_checksum({frame.pixels, frame.bytes()}) : 0;
    // The event first: the timeline's picture ends before a snapshot of it.
    captures_event(b, {.kind = board_event_kind::frame_select,
                       .t_ns = s.t_ns,
                       .start = s.start_frame,
                       .picture = s.picture,
                       .frame = frame_reader_active(s.fr),
                       .checksum = sum,
                       .x = mixer_layer_x(s.mix, 2),
                       .y = mixer_layer_y(s.mix, 2)});
    captures_select(b, s, frame, sum);
    // A run-until's picture: the thread that showed it is held at its next
    // access, which comes after this.
    if (!s.start_frame && b.until.picture.load(std::memory_order_relaxed) != 0) [[unlikely]]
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
        if (!a.hand_closed) captures_dac(b, p, pairs);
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
