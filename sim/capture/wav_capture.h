// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The DAC stream as 16-bit stereo WAV files: audio.wav at the first rate,
// a new file (audio-2.wav, audio-3.wav, ...) each time the rate changes, and
// when a file is as long as a WAV header can say (its sizes are 32-bit: a
// long run, or a few minutes of fast pacing, passes 4 GiB).
// A file has a valid header from the moment it is made (an empty one's
// RIFF size is 36), brought up to date after every second of sound and at
// the captures' beat, so that a run killed hard still leaves a valid file
// that covers all but its last second. After a failed write the capture stops.

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/capture/capture_errors.h"
#include "sim/models/sample_fifo.h"

namespace sim {

struct sndfile_closer {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using sndfile_ptr = std::unique_ptr<SNDFILE, sndfile_closer>;

// The most 16-bit stereo frames whose RIFF size (36 bytes of header and the
// data) a 32-bit field still holds.
inline constexpr uint64_t WAV_MAX_FRAMES = (0xFFFFFFFFull - 36) / 4;

struct wav_capture {
    std::string dir;
    sndfile_ptr file;
    uint32_t rate = 0;                     // of the open file
    uint64_t frames = 0;                   // in the open file
    uint64_t header_due = 0;               // frames in the open file at the next header update
    uint64_t header_frames = 0;            // frames its header says it holds
    uint64_t max_frames = WAV_MAX_FRAMES;  // a file's length, after which another begins
    int files = 0;                         // files begun
    std::vector<std::string> names;
    std::vector<int16_t> pending;  // interleaved, a block's room, written when full
    size_t pending_frames = 0;
    bool failed = false;
    capture_error_log* errors = nullptr;
};

void wav_open(wav_capture& w, const std::string& dir, capture_error_log* errors);
// The DAC starts at `rate`: the file is made now rather than at the first
// sample, so that the program's first pushes are not held up by it.
void wav_prepare(wav_capture& w, uint32_t rate);
void wav_write(wav_capture& w, const sample_pair* pairs, size_t n, uint32_t rate);
void wav_silence(wav_capture& w, uint64_t n, uint32_t rate);
// The captures' beat: what the file holds reaches the disk, and its header
// says so.
void wav_beat(wav_capture& w);
// Flushes and closes; when nothing was ever played an empty audio.wav at
// `rate` is still written, so that every run leaves a valid file.
void wav_close(wav_capture& w, uint32_t rate);

}  // namespace sim
