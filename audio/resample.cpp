// SPDX-License-Identifier: GPL-2.0-or-later
// Resampling through libsoxr.

#include "audio/resample.h"

#include <cmath>

#include <soxr.h>

// Keeps one libsoxr stream open across blocks, so the filter's history joins them: make_resampler
// opens it, resample feeds it until an empty input flushes it, and the deleter closes it.
struct mono_resampler {
    soxr_t soxr;
    double ratio;
    std::vector<float> buf;
};

void mono_resampler_deleter::operator()(mono_resampler* r) const {
    if (!r) return;
    soxr_delete(r->soxr);
    delete r;
}

unique_resampler make_resampler(int in_hz, int out_hz) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: the player's own; libsoxr would otherwise start its own.
    const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    soxr_error_t err = nullptr;
    soxr_t s = soxr_create(in_hz, out_hz, 1, &err, &io, &q, &rt);
    if (err || !s) {
        soxr_delete(s);
        return nullptr;
    }
    return unique_resampler(new mono_resampler{s, double(out_hz) / in_hz, {}});
}

namespace {

int16_t to_s16(float v) {
    // Full scale 1.0 becomes 32768, one past the int16_t range, so clipping must come before the
    // cast.
    const float scaled = std::nearbyint(v * 32768.0f);
    if (!(scaled > -32768.0f)) return -32768;  // NaN too
    if (scaled > 32767.0f) return 32767;
    return static_cast<int16_t>(scaled);
}

}  // namespace

void resample(mono_resampler* r, std::span<const float> in, std::vector<int16_t>& out) {
    out.clear();
    const bool flush = in.empty();
    size_t done_in = 0;
    for (;;) {
        // Expected output plus 256 spare: 1000 samples from 22050 to 44100 Hz give 2256, and a
        // flush still gets 256.
        const size_t want = static_cast<size_t>(double(in.size() - done_in) * r->ratio) + 256;
        r->buf.resize(want);
        size_t idone = 0, odone = 0;
        // Null input tells libsoxr that the stream has ended.
        soxr_process(r->soxr, flush ? nullptr : in.data() + done_in, in.size() - done_in, &idone,
                     r->buf.data(), want, &odone);
        done_in += idone;
        for (size_t i = 0; i < odone; ++i) out.push_back(to_s16(r->buf[i]));
        // A full buffer may leave output waiting, so taking all the input is not enough to stop; a
        // flush runs until a call yields nothing.
        if (flush ? odone == 0 : (done_in == in.size() && odone < want)) break;
    }
}
