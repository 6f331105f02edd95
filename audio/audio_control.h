// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// I2C master driver, codec configuration and sample FIFO.

#include <cstdint>

#include "hw/codec_regs.h"  // the sample-rate codes
#include "hw/fifo_regs.h"
#include "hw/reg.h"

extern volatile uint32_t* audio_addr;
extern volatile uint32_t* oc_i2c_audio_addr;

enum DEEMPHASIS_TYPE {
    DEEMPHASIS_NONE = 0,
    DEEMPHASIS_48K = 1,
    DEEMPHASIS_44K1 = 2,
    DEEMPHASIS_32K = 3,
};

enum INPUT_SOURCE {
    SOURCE_MIC = 0,
    SOURCE_LINEIN = 1,
};

// I2C master.

// Bound of each wait of a transaction, in status loads. One byte is 9 bus
// clocks: with prescaler 0x16 on the ~50 MHz FPGA clock the bus runs at
// ~435 kHz, ~21 us a byte, while one status load over the lightweight bridge
// takes ~200 ns, so a byte normally ends within ~100 loads. 20000 loads is
// ~4 ms on the board, some 200 byte times, yet a codec that never answers
// costs start-up only a few tens of milliseconds. A count rather than a clock
// because a wait interrupted by the scheduler then cannot run out while the
// byte is in fact going out, and because on the virtual board with fast
// pacing the number of loads, and so the run, stays deterministic.
inline constexpr unsigned OC_I2C_WAIT_POLLS = 20000;

void oc_i2c_audio_init();
int oc_i2c_audio_wr_reg(int reg, int data);
int oc_i2c_audio_rd_reg(int reg);

// Codec configuration.
int AUDIO_Init();
int init_audio();
int AUDIO_InterfaceActive(int bActive);
int AUDIO_MicBoost(int bBoost);
int AUDIO_MicMute(int bMute);
int AUDIO_SetInputSource(int InputSource);
int AUDIO_EnableByPass(int bEnable);
int AUDIO_EnableSiteTone(int bEnable);
int AUDIO_AdcEnableHighPassFilter(int bEnable);
int AUDIO_DacDeemphasisControl(int deemphasis_type);
int AUDIO_DacEnableSoftMute(int bEnable);
int AUDIO_SetSampleRate(int SampleRate);
int AUDIO_LineInMute(int bMute);
int AUDIO_SetLineInVol(int l_vol, int r_vol);
int AUDIO_SetLineOutVol(int l_vol, int r_vol);

// Sample FIFO. The players call the first two once per sample pair, so each
// is a single load or two stores and nothing else, in line.
int AUDIO_DacFifoNotFull();
void AUDIO_DacFifoSetData(int ch_left, int ch_right);
void AUDIO_FifoClear();
// Pairs pushed since the process started (main thread only): tells a
// playback that played nothing.
extern uint64_t audio_pairs_pushed;

inline int AUDIO_DacFifoNotFull() {
    const int bReady = (reg_read(audio_addr, FIFO_STATUS) & FIFO_STATUS_FULL) ? 0 : 1;
    return bReady;
}

// Left first: the right word completes the pair.
inline void AUDIO_DacFifoSetData(int ch_left, int ch_right) {
    reg_write(audio_addr, FIFO_LEFT, static_cast<uint32_t>(ch_left) & 0xFFFF);
    reg_write(audio_addr, FIFO_RIGHT, static_cast<uint32_t>(ch_right) & 0xFFFF);
    ++audio_pairs_pushed;
}
