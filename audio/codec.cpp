// SPDX-License-Identifier: GPL-2.0-or-later
// Codec configuration: every control writes one whole codec register over
// I2C. Nothing is read back and no copy is kept, so each control builds its
// full value from a fixed base and resets the other controls sharing its
// register.

#include <cstdio>

#include "audio/audio_control.h"
#include "audio/fifo_wait.h"
#include "hw/pause.h"

namespace {

// Analogue path: every value selects the DAC; the base also selects the
// microphone, with boost, mute, bypass and side tone off.
constexpr unsigned ANALOG_BASE = CODEC_ANALOG_DAC_SELECT | CODEC_ANALOG_INPUT_MIC;

// Between codec steps: the codec is given time to settle.
constexpr unsigned STEP_PAUSE_US = 10000;

const char* result_text(int bSuccess) {
    return bSuccess ? "success" : "fail";
}

struct codec_row {
    unsigned reg;
    int value;
};

constexpr codec_row init_rows[] = {
    {CODEC_RESET, 0x00},
    {CODEC_ACTIVE, 0x00},
    {CODEC_LEFT_LINE_IN, CODEC_LINE_IN_0DB},
    {CODEC_RIGHT_LINE_IN, CODEC_LINE_IN_0DB},
    {CODEC_LEFT_LINE_OUT, 0x5B},
    {CODEC_RIGHT_LINE_OUT, 0x5B},
    {CODEC_ANALOG_PATH, 0x3D},
    {CODEC_DIGITAL_PATH, 0x00},
    {CODEC_POWER_DOWN, 0x00},
    {CODEC_INTERFACE_FORMAT, 0x42},
    {CODEC_SAMPLING, CODEC_RATES[RATE_ADC48K_DAC48K].sampling},
    {CODEC_ACTIVE, CODEC_ACTIVE_ON},
};
constexpr size_t init_rows_count = sizeof init_rows / sizeof init_rows[0];

}  // namespace

int AUDIO_Init() {
    int bSuccess = 1;
    puts("[AUDIO] AUDIO_Init...\r");
    for (size_t i = 0; i < init_rows_count; i++) {
        // After the first failure the writes stop, the pauses do not.
        if (bSuccess) bSuccess = oc_i2c_audio_wr_reg(init_rows[i].reg, init_rows[i].value);
        if (i + 1 < init_rows_count) hw_usleep(STEP_PAUSE_US);
    }
    printf("[AUDIO] AUDIO_Init %s\r\n", result_text(bSuccess));
    return bSuccess;
}

int init_audio() {
    AUDIO_InterfaceActive(0);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_DacEnableSoftMute(1);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_MicMute(1);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_LineInMute(1);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_DacEnableSoftMute(0);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_SetLineOutVol(0x79, 0x79);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_DacEnableSoftMute(0);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_FifoClear();
    hw_usleep(STEP_PAUSE_US);
    AUDIO_SetSampleRate(RATE_ADC44K1_DAC44K1);
    hw_usleep(STEP_PAUSE_US);
    AUDIO_InterfaceActive(1);
    hw_usleep(STEP_PAUSE_US);
    return 1;
}

int AUDIO_InterfaceActive(int bActive) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_ACTIVE, bActive ? CODEC_ACTIVE_ON : 0x00);
    puts("[AUDIO] AUDIO_InterfaceActive...\r");
    return bSuccess;
}

int AUDIO_MicBoost(int bBoost) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH,
                                       bBoost ? ANALOG_BASE | CODEC_ANALOG_MIC_BOOST : ANALOG_BASE);
    puts("[AUDIO] AUDIO_MicBoost...\r");
    return bSuccess;
}

int AUDIO_MicMute(int bMute) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH,
                                       bMute ? ANALOG_BASE | CODEC_ANALOG_MIC_MUTE : ANALOG_BASE);
    puts("[AUDIO] AUDIO_MicMute...\r");
    return bSuccess;
}

// Clearing the select bit chooses the line input.
int AUDIO_SetInputSource(int InputSource) {
    int bSuccess = oc_i2c_audio_wr_reg(
        CODEC_ANALOG_PATH,
        InputSource == SOURCE_MIC ? ANALOG_BASE : ANALOG_BASE & ~CODEC_ANALOG_INPUT_MIC);
    puts("[AUDIO] AUDIO_SetInputSource...\r");
    return bSuccess;
}

int AUDIO_EnableByPass(int bEnable) {
    return oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH,
                               bEnable ? ANALOG_BASE | CODEC_ANALOG_BYPASS : ANALOG_BASE);
}

int AUDIO_EnableSiteTone(int bEnable) {
    return oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH,
                               bEnable ? ANALOG_BASE | CODEC_ANALOG_SIDETONE : ANALOG_BASE);
}

// The codec's bit turns the filter off, so enabling writes it clear.
int AUDIO_AdcEnableHighPassFilter(int bEnable) {
    int bSuccess =
        oc_i2c_audio_wr_reg(CODEC_DIGITAL_PATH, bEnable ? 0x00 : CODEC_DIGITAL_ADC_HPF_OFF);
    puts("[AUDIO] AUDIO_AdcEnableHighPassFilter...\r");
    return bSuccess;
}

int AUDIO_DacDeemphasisControl(int deemphasis_type) {
    unsigned data = 0x00;
    switch (deemphasis_type) {
        case DEEMPHASIS_48K:
            data = CODEC_DIGITAL_DEEMPH_48K;
            break;
        case DEEMPHASIS_44K1:
            data = CODEC_DIGITAL_DEEMPH_44K1;
            break;
        case DEEMPHASIS_32K:
            data = CODEC_DIGITAL_DEEMPH_32K;
            break;
        default:
            data = 0x00;
            break;
    }
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_DIGITAL_PATH, data);
    puts("[AUDIO] AUDIO_DacDeemphasisControl...\r");
    return bSuccess;
}

int AUDIO_DacEnableSoftMute(int bEnable) {
    int bSuccess =
        oc_i2c_audio_wr_reg(CODEC_DIGITAL_PATH, bEnable ? CODEC_DIGITAL_DAC_SOFT_MUTE : 0x00);
    puts("[AUDIO] AUDIO_DacEnableSoftMute...\r");
    return bSuccess;
}

// Codes outside the table fall back to the value of code 0.
int AUDIO_SetSampleRate(int SampleRate) {
    const unsigned data = codec_rate_of(SampleRate).sampling;
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_SAMPLING, data);
    fifo_wait_rate(bSuccess ? SampleRate : -1);
    puts("[AUDIO] AUDIO_SetSampleRate...\r");
    return bSuccess;
}

int AUDIO_LineInMute(int bMute) {
    const unsigned data = bMute ? CODEC_LINE_IN_MUTE | CODEC_LINE_IN_0DB : CODEC_LINE_IN_0DB;
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_IN, data);
    puts("[AUDIO] AUDIO_LineInMute...\r");
    if (bSuccess) bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_IN, data);
    puts("[AUDIO] AUDIO_LineInMute...\r");
    return bSuccess;
}

// Only the volume field is written: this also clears the line-in mute bit.
int AUDIO_SetLineInVol(int l_vol, int r_vol) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_IN, l_vol & CODEC_LINE_IN_VOL_MASK);
    hw_usleep(STEP_PAUSE_US);
    if (bSuccess)
        bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_IN, r_vol & CODEC_LINE_IN_VOL_MASK);
    printf("[AUDIO] set Line-In vol(%d,%d) %s\r\n", l_vol, r_vol, result_text(bSuccess));
    return bSuccess;
}

int AUDIO_SetLineOutVol(int l_vol, int r_vol) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_OUT, l_vol & CODEC_LINE_OUT_VOL_MASK);
    hw_usleep(STEP_PAUSE_US);
    if (bSuccess)
        bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_OUT, r_vol & CODEC_LINE_OUT_VOL_MASK);
    printf("[AUDIO] set Line-Out vol(%x,%x) %s\r\n", static_cast<unsigned>(l_vol),
           static_cast<unsigned>(r_vol), result_text(bSuccess));
    return bSuccess;
}
