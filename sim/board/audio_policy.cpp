// SPDX-License-Identifier: GPL-2.0-or-later
// The FIFO's accesses as the board takes them: the model, then what the
// program's polls and pushes say about its feeding.

#include "sim/board/audio_policy.h"

#include "sim/models/sample_fifo.h"

namespace sim {

namespace {

// Pairs the DAC takes before they go to the WAV: an eighth of its block.
constexpr size_t kDacBlock = 1024;

// In real time the thread sleeps until the DAC has taken all but an eighth
// of the FIFO, so that it wakes a couple of hundred times a second rather
// than at every sample (a wake-up that comes late makes the DAC late, not
// dry: see clock.h). The thread that waits for room feeds the FIFO: its
// time is the DAC's, and its lag the DAC's. In fast pace it moves on to the
// next take.
[[gnu::noinline]] int64_t realtime_room_ns(virtual_board& b) {
    b.audio.feeder = &clock_self(b.clock);
    return fifo_level_ns(b.audio.fifo, b.audio.fifo.depth / 8);
}

inline uint32_t fifo_read_word(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until) {
    audio_side& a = b.audio;
    const uint32_t v = fifo_read(a.fifo, word, now, b.effects);
    if (word == FIFO_STATUS) {
        a.polled_full = (v & FIFO_STATUS_FULL) != 0;
        if (a.polled_full)
            *wait_until = b.clock.pace == board_pace::realtime ? realtime_room_ns(b)
                                                               : fifo_next_take_ns(a.fifo);
    }
    return v;
}

inline void fifo_write_word(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    audio_side& a = b.audio;
    // A push after polls that all found the FIFO full: the program gave up
    // waiting for room.
    if (word == FIFO_RIGHT && a.polled_full) [[unlikely]] {
        a.gave_up++;
        a.polled_full = false;
    }
    fifo_write(a.fifo, word, value, now, b.effects);
}

// The same with what the timeline shows of them: the FIFO's fill after the
// access, and a pair lost for want of room. Out of the way of the plain
// accesses, which then only test whether a timeline is written.
inline void timeline_fill(virtual_board& b, int64_t now) {
    const sample_fifo& f = b.audio.fifo;
    timeline_fifo_fill(b.timeline, now, uint32_t(f.count), f.depth,
                       f.dry ? f.dry_start_ns : INT64_MIN);
}
[[gnu::noinline]] uint32_t fifo_read_seen(virtual_board& b, unsigned word, int64_t now,
                                          int64_t* wait_until) {
    const uint32_t v = fifo_read_word(b, word, now, wait_until);
    timeline_fill(b, now);
    return v;
}
[[gnu::noinline]] void fifo_write_seen(virtual_board& b, unsigned word, uint32_t value,
                                       int64_t now) {
    const uint64_t overruns = b.audio.fifo.overruns;
    fifo_write_word(b, word, value, now);
    if (b.audio.fifo.overruns != overruns) timeline_overrun(b.timeline, now);
    timeline_fill(b, now);
}

}  // namespace

uint32_t audio_fifo_read(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until) {
    if (b.timeline.on) [[unlikely]]
        return fifo_read_seen(b, word, now, wait_until);
    return fifo_read_word(b, word, now, wait_until);
}

namespace {

// A pair lost for want of room, as the control socket's subscribers hear
// of it.
[[gnu::noinline]] void fifo_write_told(virtual_board& b, unsigned word, uint32_t value,
                                       int64_t now) {
    const uint64_t overruns = b.audio.fifo.overruns;
    if (b.timeline.on)
        fifo_write_seen(b, word, value, now);
    else
        fifo_write_word(b, word, value, now);
    if (b.audio.fifo.overruns != overruns)
        b.control_ev.tell(b.control_ev.ctx, {.kind = board_event_kind::overrun, .t_ns = now});
}

}  // namespace

void audio_fifo_write(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    if (control_wants(b.control_ev, board_event_kind::overrun)) [[unlikely]]
        return fifo_write_told(b, word, value, now);
    if (b.timeline.on) [[unlikely]]
        return fifo_write_seen(b, word, value, now);
    fifo_write_word(b, word, value, now);
}

// When the WAV is all that takes the DAC's output, it takes the pairs in
// blocks.
void audio_fifo_reset(virtual_board& b) {
    const board_settings& s = b.settings;
    const bool wav_only = !b.view.dac_play;
    fifo_reset(b.audio.fifo, s.fifo_depth, s.fault.fifo_full, wav_only ? kDacBlock : 1);
}

}  // namespace sim
