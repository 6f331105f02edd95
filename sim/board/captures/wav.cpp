// SPDX-License-Identifier: GPL-2.0-or-later
// audio.wav as a capture: what the DAC played, silence where it ran dry,
// its header brought up to date at the beat.

#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

bool open(virtual_board& b, std::string*) {
    wav_open(b.audio.wav, b.settings.out, &b.capture_errors);
    return true;
}

void dac(virtual_board& b, const dac_piece& p, const sample_pair* pairs) {
    wav_capture& w = b.audio.wav;
    switch (p.what) {
        case dac_piece::kind::start:
            wav_prepare(w, p.rate);
            return;
        case dac_piece::kind::play:
            wav_write(w, pairs, p.n, p.rate);
            return;
        case dac_piece::kind::silence:
            // The listener hears the gap: the WAV keeps it as silence.
            wav_silence(w, p.n, p.rate);
            return;
    }
}

void flush(virtual_board& b) {
    std::lock_guard order(b.audio.hand_mu);
    wav_beat(b.audio.wav);
}

void finish(virtual_board& b, const capture_end& end) {
    wav_close(b.audio.wav, end.dac_hz);
}

}  // namespace

extern const capture_unit wav_capture_unit = {
    .name = "wav", .open = open, .dac = dac, .flush = flush, .finish = finish};

}  // namespace sim
