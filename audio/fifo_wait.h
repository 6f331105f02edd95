#pragma once
// The players' wait for room in the sample FIFO before each pair. The FIFO's
// full flag is what holds playback to real time, so the wait spins on it
// without sleeping; a FIFO that stays full is reported and the pair is
// pushed anyway, so that a stuck chip cannot stop playback for ever.

#include <cstdio>

#include "audio/audio_control.h"

// Polls at most `retries` + 1 times. The report comes when the first
// `retries` polls all found the FIFO full.
inline void wait_fifo_room(int retries) {
    int try_cnt = 0;
    while (!AUDIO_DacFifoNotFull() && try_cnt < retries) ++try_cnt;
    if (try_cnt >= retries) puts("audio chip error...");
}
