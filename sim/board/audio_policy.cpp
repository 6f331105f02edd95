// SPDX-License-Identifier: GPL-2.0-or-later
// The FIFO's accesses as the board takes them, their rarer ends: real
// time's room, the timeline's view of the fill, the DAC's hand-on block.

#include "sim/board/audio_policy.h"

#include <algorithm>
#include <mutex>

#include "sim/board/capture_set.h"

namespace sim {

namespace {

// Pairs the DAC takes before they go to the WAV: an eighth of its block.
constexpr size_t kDacBlock = 1024;

// What the timeline shows of the accesses: the FIFO's fill after them. Until
// the DAC's next take or the end of the timeline's window no read can show
// it anything new.
void timeline_fill(virtual_board& b, int64_t now) {
    audio_side& a = b.audio;
    const sample_fifo& f = a.fifo;
    timeline_fifo_fill(b.timeline, now, uint32_t(f.count), f.depth,
                       f.dry ? f.dry_start_ns : INT64_MIN);
    a.fill_look_ns =
        std::min(b.timeline.fill_span.end_ns.load(std::memory_order_relaxed), f.next_tick_ns);
}

}  // namespace

// In real time the thread sleeps until the DAC has taken all but an eighth
// of the FIFO, so that it wakes a couple of hundred times a second rather
// than at every sample (a wake-up that comes late makes the DAC late, not
// dry: see clock.h). The thread that waits for room feeds the FIFO: its
// time is the DAC's, and its lag the DAC's. In fast pace it moves on to the
// next take.
int64_t audio_realtime_room_ns(virtual_board& b) {
    b.audio.feeder = &clock_self(b.clock);
    return fifo_level_ns(b.audio.fifo, b.audio.fifo.depth / 8);
}

bus_answer audio_fifo_read_seen(virtual_board& b, unsigned word, int64_t now) {
    const bus_answer a = audio_fifo_read_plain(b, word, now);
    if (b.timeline.on)
        timeline_fill(b, now);
    else
        b.audio.fill_look_ns = INT64_MAX;
    return a;
}

// A pair lost for want of room is an event of the board (the timeline and
// the control socket's subscribers take it).
void audio_fifo_write_seen(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    const uint64_t overruns = b.audio.fifo.overruns;
    audio_fifo_write_plain(b, word, value, now);
    if (b.audio.fifo.overruns != overruns)
        captures_event(b, {.kind = board_event_kind::overrun, .t_ns = now});
    if (b.timeline.on) timeline_fill(b, now);
}

void audio_fifo_pause(virtual_board& b, const thread_clock& t, int64_t until) {
    {
        const std::lock_guard lock(b.audio_mu);
        if (b.audio.feeder == &t) {
            fifo_play_held(b.audio.fifo, until, b.effects);
            audio_fifo_moved(b.audio);
        }
    }
    if (after_access) hand_on(b);
}

// When the WAV is all that takes the DAC's output, it takes the pairs in
// blocks.
void audio_fifo_reset(virtual_board& b) {
    const board_settings& s = b.settings;
    const bool wav_only = !b.view.dac_play;
    fifo_reset(b.audio.fifo, s.fifo_depth, s.fault.fifo_full, wav_only ? kDacBlock : 1);
    audio_fifo_moved(b.audio);
}

}  // namespace sim
