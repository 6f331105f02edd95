// SPDX-License-Identifier: GPL-2.0-or-later
// Sample FIFO into the codec's DAC; the routines of every pair are in line
// (audio_control.h).

#include "audio/audio_control.h"
#include "hw/fifo_regs.h"
#include "hw/reg.h"

uint64_t audio_pairs_pushed = 0;

// One write of 1 empties it; the FIFO takes pairs again without a 0 written back.
void AUDIO_FifoClear() {
    reg_write(audio_addr, FIFO_CLEAR, 1);
}
