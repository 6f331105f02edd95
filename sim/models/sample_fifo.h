// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Sample FIFO model: left/right pairs pushed by the program, taken by the
// codec's DAC one per sample period while the codec plays.
//
// Time is the caller's board time in nanoseconds. The DAC's takes are
// worked out lazily on every access, so a poll or a push costs the same
// however long the board was left alone.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hw/fifo_regs.h"
#include "sim/models/reg_map.h"

namespace sim {

inline constexpr auto FIFO_ACCESS = reg_map_of<FIFO_REG_WORDS>(FIFO_WORD_ROWS);
inline constexpr reg_block FIFO_REGS = {"fifo", FIFO_ACCESS};

struct sample_fifo {
    uint32_t depth = 256;
    bool never_drains = false;  // fault: the DAC takes nothing
    // A power of two with room for the pairs held and those played but not
    // yet handed on: the DAC's takes reach the effects `batch` at a time.
    std::vector<sample_pair> ring;
    size_t mask = 0;  // ring.size() - 1
    size_t head = 0;
    size_t count = 0;
    size_t batch = 1;
    size_t unsent = 0;      // played pairs just before head, not yet handed on
    int64_t unsent_ns = 0;  // the tick of the first of them
    uint16_t left = 0;      // latched until the right word pushes the pair

    // DAC
    bool dac_running = false;
    uint32_t rate = 48000;
    int64_t origin_ns = 0;     // tick k falls at origin + k * 1e9 / rate, k >= 1
    uint64_t ticks = 0;        // ticks gone by since origin
    int64_t next_tick_ns = 0;  // INT64_MAX while the DAC takes nothing
    // From one tick to the next: 1e9 / rate whole nanoseconds, plus one when
    // the fraction left over (in units of 1 / rate ns) reaches a whole.
    int64_t period_ns = 0;
    uint32_t period_rest = 0;     // 1e9 % rate
    uint32_t next_tick_rest = 0;  // (ticks + 1) * 1e9 % rate

    // Dry spells. One over which the feeding thread paused, since the last
    // push before it, is the pause between two passes of a player, not an
    // underrun (the board tells, feeder_paused_since).
    bool fed = false;  // a pair has been pushed at some time
    bool dry = false;
    int64_t dry_start_ns = 0;
    uint64_t dry_ticks = 0;
    int64_t last_push_ns = INT64_MIN;

    uint64_t pushes = 0;
    uint64_t played = 0;
    uint64_t underruns = 0;  // the FIFO found empty while a stream played
    uint64_t pass_gaps = 0;
    int64_t pass_gap_ns = 0;
    uint64_t overruns = 0;
    uint64_t clears = 0;
};

// `batch`: pairs the DAC takes before they are handed to the dac_play effect
// (1: at every take). Whatever happens next to the stream (a dry spell, a
// rate change, a clear, the end) hands the pairs taken so far on first.
void fifo_reset(sample_fifo& f, uint32_t depth, bool never_drains, size_t batch = 1);
// Register access at board time `now`. The DAC's takes and dry spells and
// a clear go to `fx`.
inline uint32_t fifo_read(sample_fifo& f, unsigned word, int64_t now, const model_effects& fx);
inline void fifo_write(sample_fifo& f, unsigned word, uint32_t value, int64_t now,
                       const model_effects& fx);

inline bool fifo_full(const sample_fifo& f) {
    return f.count >= f.depth;
}
// Board time at which the DAC takes its next pair; INT64_MAX when it never will.
inline int64_t fifo_next_take_ns(const sample_fifo& f);
// Board time at which the FIFO, given nothing more, is down to `level`
// pairs (now when it holds no more); INT64_MAX when the DAC takes nothing.
int64_t fifo_level_ns(const sample_fifo& f, size_t level);

// The earliest board time at which a dry spell not yet reported can have
// begun: the start of the one under way, or the tick after the last pair
// held, should nothing more be pushed. INT64_MAX when none can begin before
// the next access (nothing pushed yet, or the DAC stopped).
int64_t fifo_dry_spell_from_ns(const sample_fifo& f);

// Lets the DAC take what it takes up to `now`.
inline void fifo_advance(sample_fifo& f, int64_t now, const model_effects& fx);
// The codec starts, stops or changes rate at `now`.
void fifo_set_dac(sample_fifo& f, int64_t now, bool running, uint32_t rate,
                  const model_effects& fx);
// The never-drains fault set or lifted at `now`, during the run.
void fifo_set_never_drains(sample_fifo& f, int64_t now, bool on, const model_effects& fx);
// At the end of a run the DAC plays out what the FIFO still holds.
void fifo_play_out(sample_fifo& f, const model_effects& fx);
// The DAC takes, up to `until`, the pairs the FIFO holds now, as it will
// when nothing is pushed before then; the dry spell that may follow is
// found by the next access, as ever.
void fifo_play_held(sample_fifo& f, int64_t until, const model_effects& fx);
// Hands the pairs played so far to the dac_play effect.
void fifo_send(sample_fifo& f, const model_effects& fx);

// ---- the register path, inline: the FIFO is polled and fed once per pair ----

// fifo_advance when more than the next tick may be due.
void fifo_advance_ticks(sample_fifo& f, int64_t now, const model_effects& fx);
// A push that ends a dry spell: the underrun, or the pause between passes,
// is reported.
void fifo_end_dry_spell(sample_fifo& f, int64_t now, const model_effects& fx);
void fifo_clear(sample_fifo& f, int64_t now, const model_effects& fx);

inline bool fifo_drains(const sample_fifo& f) {
    return f.dac_running && !f.never_drains;
}

inline int64_t fifo_next_take_ns(const sample_fifo& f) {
    return f.next_tick_ns;
}

// The DAC takes the oldest pair at the tick due; the next tick comes one
// period on, with no division.
inline void fifo_take_one(sample_fifo& f) {
    if (f.unsent == 0) f.unsent_ns = f.next_tick_ns;
    f.unsent++;
    f.head = (f.head + 1) & f.mask;
    f.count--;
    f.played++;
    f.ticks++;
    f.next_tick_ns += f.period_ns;
    f.next_tick_rest += f.period_rest;
    if (f.next_tick_rest >= f.rate) {
        f.next_tick_rest -= f.rate;
        f.next_tick_ns++;
    }
}

inline void fifo_advance(sample_fifo& f, int64_t now, const model_effects& fx) {
    // Most accesses fall between two ticks: nothing to work out.
    if (now < f.next_tick_ns) return;
    // Several ticks may be due, or the FIFO is empty: worked out in full.
    if (now - f.next_tick_ns >= f.period_ns || f.count == 0) {
        fifo_advance_ticks(f, now, fx);
        return;
    }
    // Exactly one tick due with a pair waiting, the usual case after a poll
    // waited for room.
    fifo_take_one(f);
    if (f.unsent >= f.batch) fifo_send(f, fx);
}

inline uint32_t fifo_read(sample_fifo& f, unsigned word, int64_t now, const model_effects& fx) {
    switch (word) {
        case FIFO_STATUS:
            fifo_advance(f, now, fx);
            return fifo_full(f) ? FIFO_STATUS_FULL : 0;
        case FIFO_LEVEL:
            fifo_advance(f, now, fx);
            return uint32_t(f.count);
        case FIFO_DEPTH:
            return f.depth;
        default:
            report_bad_access(fx, FIFO_REGS, word, false, 0);
            return 0;
    }
}

inline void fifo_write(sample_fifo& f, unsigned word, uint32_t value, int64_t now,
                       const model_effects& fx) {
    switch (word) {
        case FIFO_LEFT:
            f.left = uint16_t(value & 0xFFFF);
            return;
        case FIFO_RIGHT: {
            fifo_advance(f, now, fx);
            f.pushes++;
            if (f.count >= f.depth) {
                f.overruns++;  // the pair is lost
                return;
            }
            if (f.dry) fifo_end_dry_spell(f, now, fx);
            f.last_push_ns = now;
            f.fed = true;
            f.ring[(f.head + f.count) & f.mask] = {int16_t(f.left), int16_t(value & 0xFFFF)};
            f.count++;
            return;
        }
        case FIFO_CLEAR:
            if ((value & 1) == 0) return;
            fifo_clear(f, now, fx);
            return;
        default:
            report_bad_access(fx, FIFO_REGS, word, true, value);
            return;
    }
}

}  // namespace sim
