// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/sample_fifo.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace sim {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;

// k * 1e9 / rate without 128-bit arithmetic: k = q * rate + r.
int64_t tick_offset(uint64_t k, uint32_t rate) {
    const uint64_t q = k / rate, r = k % rate;
    return int64_t(q * uint64_t(kNsPerSecond) + r * uint64_t(kNsPerSecond) / rate);
}

int64_t tick_time(const sample_fifo& f, uint64_t k) {
    return f.origin_ns + tick_offset(k, f.rate);
}

// The last tick index at or before `now`.
uint64_t last_tick_by(const sample_fifo& f, int64_t now) {
    if (now < f.origin_ns) return 0;
    const uint64_t d = uint64_t(now - f.origin_ns);
    // Whole seconds first, then the rest: tick_offset(k) <= rest  <=>
    // k * 1e9 < (rest + 1) * rate.
    const uint64_t seconds = d / uint64_t(kNsPerSecond), rest = d % uint64_t(kNsPerSecond);
    return seconds * f.rate + ((rest + 1) * f.rate - 1) / uint64_t(kNsPerSecond);
}

void set_ticks(sample_fifo& f, uint64_t ticks) {
    f.ticks = ticks;
    // Never, while the DAC takes nothing: an access then finds nothing due.
    f.next_tick_ns = fifo_drains(f) ? tick_time(f, ticks + 1) : INT64_MAX;
    f.period_ns = kNsPerSecond / f.rate;
    f.period_rest = uint32_t(kNsPerSecond % f.rate);
    f.next_tick_rest = uint32_t((ticks + 1) % f.rate * f.period_rest % f.rate);
}

// The DAC takes `n` pairs, the first at the next tick.
void take(sample_fifo& f, size_t n, const model_effects& fx) {
    if (n == 0) return;
    if (f.unsent == 0) f.unsent_ns = f.next_tick_ns;
    f.head = (f.head + n) & f.mask;
    f.count -= n;
    f.played += n;
    f.unsent += n;
    if (f.unsent >= f.batch) fifo_send(f, fx);
}

void start_dry_spell(sample_fifo& f, int64_t at) {
    f.dry = true;
    f.dry_start_ns = at;
    f.dry_ticks = 0;
}

}  // namespace

void fifo_reset(sample_fifo& f, uint32_t depth, bool never_drains, size_t batch) {
    f = sample_fifo{};
    f.depth = depth;
    f.never_drains = never_drains;
    f.batch = std::max<size_t>(batch, 1);
    // A take hands on as soon as `batch` pairs are waiting, so at most
    // batch - 1 of them stay in the ring beside a full FIFO.
    f.ring.assign(std::bit_ceil(size_t(depth) + f.batch), sample_pair{});
    f.mask = f.ring.size() - 1;
    set_ticks(f, 0);
}

void fifo_send(sample_fifo& f, const model_effects& fx) {
    size_t from = (f.head - f.unsent) & f.mask;
    // Two runs when the pairs wrap round the ring's end; both carry the
    // time of the first pair, as the DAC's takes of one access always have.
    while (f.unsent > 0) {
        const size_t run = std::min(f.unsent, f.ring.size() - from);
        fx.dac_play(fx.ctx, f.ring.data() + from, run, f.rate, f.unsent_ns);
        from = (from + run) & f.mask;
        f.unsent -= run;
    }
}

int64_t fifo_dry_spell_from_ns(const sample_fifo& f) {
    if (f.dry) return f.dry_start_ns;
    if (!f.fed || !fifo_drains(f)) return INT64_MAX;
    return tick_time(f, f.ticks + f.count + 1);
}

void fifo_advance_ticks(sample_fifo& f, int64_t now, const model_effects& fx) {
    const uint64_t last = last_tick_by(f, now);
    if (last <= f.ticks) return;
    const uint64_t due = last - f.ticks;
    const size_t n = size_t(std::min<uint64_t>(due, f.count));
    take(f, n, fx);
    f.ticks += n;
    if (f.ticks < last) {
        // The FIFO ran dry at the next tick and stays dry up to `now`.
        if (!f.dry && f.fed) start_dry_spell(f, tick_time(f, f.ticks + 1));
        if (f.dry) f.dry_ticks += last - f.ticks;
    }
    set_ticks(f, last);
}

// A push ends a dry spell, heard as silence: an underrun, or the pause
// between two passes.
void fifo_end_dry_spell(sample_fifo& f, int64_t now, const model_effects& fx) {
    if (!f.dry) return;
    fifo_send(f, fx);  // the pairs before the silence
    f.dry = false;
    const int64_t length = now - f.dry_start_ns;
    const bool between_passes = fx.feeder_paused_since(fx.ctx, f.last_push_ns);
    if (between_passes) {
        f.pass_gaps++;
        f.pass_gap_ns += length;
    } else {
        f.underruns++;
    }
    fx.dac_dry_spell(fx.ctx, f.dry_start_ns, length, f.dry_ticks, f.rate, between_passes);
}

int64_t fifo_level_ns(const sample_fifo& f, size_t level) {
    if (!fifo_drains(f)) return INT64_MAX;
    if (f.count <= level) return f.next_tick_ns;
    return tick_time(f, f.ticks + (f.count - level));
}

void fifo_clear(sample_fifo& f, int64_t now, const model_effects& fx) {
    fifo_advance(f, now, fx);
    fifo_send(f, fx);
    f.head = 0;
    f.count = 0;
    f.clears++;
    fx.fifo_cleared(fx.ctx, now);
}

void fifo_set_dac(sample_fifo& f, int64_t now, bool running, uint32_t rate,
                  const model_effects& fx) {
    if (running == f.dac_running && rate == f.rate) return;
    fifo_advance(f, now, fx);
    fifo_send(f, fx);  // played at the old rate
    f.dac_running = running;
    f.rate = rate;
    f.origin_ns = now;
    set_ticks(f, 0);
}

void fifo_set_never_drains(sample_fifo& f, int64_t now, bool on, const model_effects& fx) {
    if (on == f.never_drains) return;
    fifo_advance(f, now, fx);
    fifo_send(f, fx);
    f.never_drains = on;
    f.origin_ns = now;
    set_ticks(f, 0);
}

void fifo_play_held(sample_fifo& f, int64_t until, const model_effects& fx) {
    if (!fifo_drains(f) || f.count == 0) return;
    fifo_advance(f, std::min(until, tick_time(f, f.ticks + f.count)), fx);
}

void fifo_play_out(sample_fifo& f, const model_effects& fx) {
    if (fifo_drains(f)) take(f, f.count, fx);
    fifo_send(f, fx);
}

}  // namespace sim
