// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Resampling for files whose rate the codec lacks: libsoxr at its high
// quality, one channel, to the rate the codec was set to. Samples go in as
// floats (full scale 1.0) and come out as 16-bit values, rounded and
// clipped, without dither, so that a run is the same every time.
//
// Files at a rate the codec has never come here: their samples reach the
// DAC unchanged.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct mono_resampler;
struct mono_resampler_deleter {
    void operator()(mono_resampler* r) const;
};
using unique_resampler = std::unique_ptr<mono_resampler, mono_resampler_deleter>;

// nullptr when libsoxr refuses the pair of rates.
unique_resampler make_resampler(int in_hz, int out_hz);

// Resamples `in`; the 16-bit samples that are ready land in `out`
// (replacing what it held). `in` empty flushes: the samples still held by
// the filter come out, and the resampler is done.
void resample(mono_resampler* r, std::span<const float> in, std::vector<int16_t>& out);
