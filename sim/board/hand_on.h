// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What an access sets off beyond its model, handed on once the side's lock
// is released: the DAC's output to the WAV and the view, a frame select to
// the pictures' captures and the view, and the end of a strict run.
//
// The model's effect keeps what it saw with its side, in the order it saw
// it, and marks the thread. After the access the thread hands on all that
// its side holds so far, under the side's hand-on lock: that lock keeps the
// order when two threads hand on at once, and guards the captures it feeds.
// No access takes it for its model, so a recorder that waits for room holds
// up only threads that hand on after it, never another thread's access.

#include <cstdint>
#include <vector>

#include "sim/models/effects.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"

namespace sim {

struct virtual_board;

// What the thread has to hand on once its access is over.
enum : uint8_t {
    after_strict_end = 1,  // a bus or guest error under strict=1
    after_dac = 2,         // the DAC played, started or ran dry
    after_pictures = 4,    // a frame select
};
inline thread_local constinit uint8_t after_access = 0;

// What the DAC did, in order: a start at a rate, pairs played, silence.
struct dac_piece {
    enum class kind : uint8_t { start, play, silence };
    kind what;
    uint32_t rate;
    int64_t first_ns;
    uint64_t n;  // pairs played (in dac_output::pairs, in order) or silent
};
struct dac_output {
    std::vector<dac_piece> pieces;
    std::vector<sample_pair> pairs;
};

// A frame select as the video side saw it.
struct frame_select {
    bool start_frame;
    int64_t t_ns;
    uint64_t picture;  // pictures shown, this one included
    frame_reader fr;
    mixer mix;
};

// Hands on what the thread's accesses left (after_access) and then ends a
// strict run; hand_on_output leaves the end for later. Called with no side's
// lock held.
void hand_on(virtual_board& b);
void hand_on_output(virtual_board& b);
// What the audio or video side holds, handed on; the end of the run calls
// these itself.
void dac_hand_on(virtual_board& b);
void pictures_hand_on(virtual_board& b);

}  // namespace sim
