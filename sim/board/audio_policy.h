// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the board makes of the program's FIFO accesses beyond the model: how
// long a poll that finds the FIFO full holds the thread (the real-time
// room), the pushes made after such polls (the program gave up waiting),
// what the timeline sees of the fill, and in what blocks the DAC's output
// is handed on. The FIFO's row in the table of blocks points here.
//
// Inline: the FIFO takes four accesses a sample pair, most of the board's,
// and the access path calls these directly (bus_access.cpp).

#include <cstdint>

#include "sim/board/bus_blocks.h"
#include "sim/board/virtual_board.h"
#include "sim/models/sample_fifo.h"

namespace sim {

// The rarer ends, out of line (audio_policy.cpp): real time's room, and the
// same accesses with what the timeline and the control socket's subscribers
// are told of them.
int64_t audio_realtime_room_ns(virtual_board& b);
bus_answer audio_fifo_read_seen(virtual_board& b, unsigned word, int64_t now);
void audio_fifo_write_seen(virtual_board& b, unsigned word, uint32_t value, int64_t now);
void audio_fifo_reset(virtual_board& b);

// Under the audio side's lock, at board time `now`, without the timeline.
inline bus_answer audio_fifo_read_plain(virtual_board& b, unsigned word, int64_t now) {
    audio_side& a = b.audio;
    const uint32_t v = fifo_read(a.fifo, word, now, b.effects);
    if (word == FIFO_STATUS) {
        a.polled_full = (v & FIFO_STATUS_FULL) != 0;
        // A poll that finds the FIFO full waits in fast pace for the next
        // take, in real time for the room (audio_realtime_room_ns).
        if (a.polled_full)
            return {v, b.clock.pace == board_pace::realtime ? audio_realtime_room_ns(b)
                                                            : fifo_next_take_ns(a.fifo)};
    }
    return {v};
}

inline void audio_fifo_write_plain(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    audio_side& a = b.audio;
    // A push after polls that all found the FIFO full: the program gave up
    // waiting for room.
    if (word == FIFO_RIGHT && a.polled_full) [[unlikely]] {
        a.gave_up++;
        a.polled_full = false;
    }
    fifo_write(a.fifo, word, value, now, b.effects);
}

// A read moves the fill only by the DAC's takes: the timeline is shown it
// when one was due (or its window ended), not at every poll of a program
// that waits for room, which sees the same fill millions of times. Whether
// it is due is known before the read, and the read then goes out of line.
inline bus_answer audio_fifo_read(virtual_board& b, unsigned word, int64_t now) {
    if (now >= b.audio.fill_look_ns) [[unlikely]]
        return audio_fifo_read_seen(b, word, now);
    return audio_fifo_read_plain(b, word, now);
}

inline void audio_fifo_write(virtual_board& b, unsigned word, uint32_t value, int64_t now) {
    if (b.timeline.on || control_wants(b.control_ev, board_event_kind::overrun)) [[unlikely]]
        return audio_fifo_write_seen(b, word, value, now);
    audio_fifo_write_plain(b, word, value, now);
}

// Real time: the thread `t` pauses until board time `until`. When it is the
// one that feeds the FIFO, the DAC plays what the FIFO holds meanwhile, and
// those pairs are handed on as the pause begins: the live sound then hears
// a pass's last pairs before the silence between passes, not after it with
// the next pass's first push. Takes the audio side's lock, and hands on
// once it has let it go.
void audio_fifo_pause(virtual_board& b, const thread_clock& t, int64_t until);

// The FIFO moved other than by an access (the DAC's rate, a fault, a pause):
// the next read shows the timeline its fill. Under the audio side's lock.
inline void audio_fifo_moved(audio_side& a) {
    a.fill_look_ns = INT64_MIN;
}

}  // namespace sim
