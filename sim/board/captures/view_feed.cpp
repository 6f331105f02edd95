// SPDX-License-Identifier: GPL-2.0-or-later
// What the view (the recorder, the sound) is fed: the DAC's output and the
// pictures shown. A recorder in fast pace may hold the thread until it has
// room: the thread counts as busy meanwhile.

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

void dac(virtual_board& b, const dac_piece& p, const sample_pair* pairs) {
    const view_events& view = b.view;
    if (p.what == dac_piece::kind::play && view.dac_play) [[unlikely]] {
        const busy_guard busy(b);
        view.dac_play(view.ctx, pairs, p.n, p.rate, p.first_ns);
    } else if (p.what == dac_piece::kind::silence && view.dac_silence) {
        view.dac_silence(view.ctx, p.n, p.rate, p.first_ns);
    }
}

void select(virtual_board& b, const frame_select& s, const frame_view& frame, uint64_t) {
    if (!s.start_frame && b.view.picture) b.view.picture(b.view.ctx, s.mix, frame, s.t_ns);
}

// The recording is finished with what it was given; later events are not
// recorded.
void finish(virtual_board& b, const capture_end&) {
    view_finish(b.live);
}

}  // namespace

extern const capture_unit view_feed_capture = {
    .name = "view", .dac = dac, .select = select, .finish = finish};

}  // namespace sim
