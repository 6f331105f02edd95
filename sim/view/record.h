// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// record=FILE: the mixer's output and the DAC's sound as one video file
// (libavformat/libavcodec). .mkv holds PNG and 16-bit PCM, both lossless:
// its pictures are the snapshots' pixels and its sound the WAV capture's
// samples (PCM rather than FLAC: the FLAC encoder's context alone is some
// 7 MB). .mp4 holds H.264 and AAC, for a browser.
//
// The board hands over copies (a picture at each frame select, the DAC's
// pairs as it takes them); a thread of the recorder's own composes and
// encodes them. Pictures are stamped with their board time; the sound
// starts at board time 0, silent until the DAC's first pair, and goes on
// as silence while the DAC is quiet (after a song, say), so that both
// streams cover the run and the muxer, which interleaves them by time,
// never waits for sound that does not come. The file grows about once a
// board second. In pace=fast the board waits for a recorder that falls
// behind, so that the file is the same on every run; in realtime a picture
// the recorder has no room for is left out, and board time never waits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/models/effects.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"
#include "sim/view/board_face.h"

namespace sim {

struct recorder;

// The file the settings name (record=FILE), at their picture rate, waiting
// in pace=fast. Null and `error` set when the file cannot be made or an
// encoder is missing. A write that fails later is one line on stderr and
// goes to the face's file_failed (the run then ends with the
// capture-failure status); the recording stops there.
recorder* record_open(const board_face& face, std::string* error);
// A frame select at board time `t_ns`: the mixer's output as it is now.
void record_picture(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns);
// The DAC played `n` pairs at `rate`; `first_ns` is the board time of the
// first of them (used for the very first pairs only: the sound runs on
// without gaps, dry spells coming as silence).
void record_sound(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate, int64_t first_ns);
void record_silence(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns);
// Encodes what is left and finishes the file. False, with `error` naming the
// file and the reason, when it could not be written.
bool record_close(recorder* r, std::string* error);

}  // namespace sim
