// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/sample_fifo.h"

#include <algorithm>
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
    f.next_tick_ns = tick_time(f, ticks + 1);
    f.period_ns = kNsPerSecond / f.rate;
    f.period_rest = uint32_t(kNsPerSecond % f.rate);
    f.next_tick_rest = uint32_t((ticks + 1) % f.rate * f.period_rest % f.rate);
}

void take(sample_fifo& f, size_t n, const model_effects& fx) {
    while (n > 0) {
        const size_t run = std::min(n, f.ring.size() - f.head);
        fx.dac_play(fx.ctx, f.ring.data() + f.head, run, f.rate);
        f.head += run;
        if (f.head == f.ring.size()) f.head = 0;
        f.count -= run;
        f.played += run;
        n -= run;
    }
}

void start_dry_spell(sample_fifo& f, int64_t at) {
    f.dry = true;
    f.dry_start_ns = at;
    f.dry_ticks = 0;
}

}  // namespace

void fifo_reset(sample_fifo& f, uint32_t depth, bool never_drains) {
    f = sample_fifo{};
    f.depth = depth;
    f.never_drains = never_drains;
    f.ring.assign(depth, sample_pair{});
    set_ticks(f, 0);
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

// A push ends a dry spell: that is an underrun, heard as silence.
void fifo_end_dry_spell(sample_fifo& f, int64_t now, const model_effects& fx) {
    if (!f.dry) return;
    f.dry = false;
    f.underruns++;
    fx.dac_underrun(fx.ctx, f.dry_start_ns, now - f.dry_start_ns, f.dry_ticks, f.rate);
}

void fifo_clear(sample_fifo& f, int64_t now, const model_effects& fx) {
    fifo_advance(f, now, fx);
    f.head = 0;
    f.count = 0;
    f.clears++;
    fx.fifo_cleared(fx.ctx, now);
}

void fifo_set_dac(sample_fifo& f, int64_t now, bool running, uint32_t rate,
                  const model_effects& fx) {
    if (running == f.dac_running && rate == f.rate) return;
    fifo_advance(f, now, fx);
    f.dac_running = running;
    f.rate = rate;
    f.origin_ns = now;
    set_ticks(f, 0);
}

void fifo_play_out(sample_fifo& f, const model_effects& fx) {
    if (!fifo_drains(f)) return;
    take(f, f.count, fx);
}

}  // namespace sim
