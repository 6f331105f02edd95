// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The players' wait for room in the sample FIFO before each pair. The FIFO's
// full flag is what holds playback to real time, so the wait spins on it
// without sleeping. A FIFO that stays full is reported and the pair is pushed
// anyway, so that a stuck chip cannot stop playback for ever.
//
// The bound is a time, not a count of polls alone: a poll costs a fraction of
// a microsecond on the bridge, far less than a sample period at the low
// rates, so a count of polls would give up while the DAC is merely between
// two takes. The FIFO is called stuck once it has stayed full through
// `min_polls` polls and kFifoStuckPeriods sample periods at the DAC's rate,
// timed on the seam's clock (hw_now_ns).

#include "audio/audio_control.h"

// Sample periods a draining FIFO cannot stay full for: the DAC takes a pair
// every period, so a full FIFO has room again within one.
inline constexpr int kFifoStuckPeriods = 4;

// The rest of the wait, once the first poll found the FIFO full.
void wait_fifo_room_full(int min_polls);

inline void wait_fifo_room(int min_polls) {
    if (AUDIO_DacFifoNotFull()) [[likely]]
        return;
    wait_fifo_room_full(min_polls);
}

// How long the wait lasts before it reports, for the codec's sampling-rate
// code `SampleRate` (-1: not known, as after a failed write to the codec).
void fifo_wait_rate(int SampleRate);
