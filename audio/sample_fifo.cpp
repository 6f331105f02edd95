// SPDX-License-Identifier: GPL-2.0-or-later
// Sample FIFO into the codec's DAC. Called once per sample pair by the
// players, so each routine is a single load or two stores and nothing else.

#include "audio/audio_control.h"
#include "hw/fifo_regs.h"
#include "hw/reg.h"

uint64_t audio_pairs_pushed = 0;

int AUDIO_DacFifoNotFull() {
    const int bReady = (reg_read(audio_addr, FIFO_STATUS) & FIFO_STATUS_FULL) ? 0 : 1;
    return bReady;
}

// Left first: the right word completes the pair.
void AUDIO_DacFifoSetData(int ch_left, int ch_right) {
    reg_write(audio_addr, FIFO_LEFT, static_cast<uint32_t>(ch_left) & 0xFFFF);
    reg_write(audio_addr, FIFO_RIGHT, static_cast<uint32_t>(ch_right) & 0xFFFF);
    ++audio_pairs_pushed;
}

// One write of 1 empties it; the FIFO takes pairs again without a 0 written back.
void AUDIO_FifoClear() {
    reg_write(audio_addr, FIFO_CLEAR, 1);
}
