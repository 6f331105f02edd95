// Codec configuration: every control writes one whole codec register over
// I2C. Nothing is read back and no copy is kept, so each control builds its
// full value from a fixed base and resets the other controls sharing its
// register.

#include <cstdio>

#include "audio/audio_control.h"
#include "hw/pause.h"

namespace {

// Codec register numbers.
constexpr int CODEC_LEFT_LINE_IN = 0;
constexpr int CODEC_RIGHT_LINE_IN = 1;
constexpr int CODEC_LEFT_LINE_OUT = 2;
constexpr int CODEC_RIGHT_LINE_OUT = 3;
constexpr int CODEC_ANALOG_PATH = 4;
constexpr int CODEC_DIGITAL_PATH = 5;
constexpr int CODEC_SAMPLING = 8;
constexpr int CODEC_ACTIVE = 9;

// Analogue path: every value has 0x10 set; the base 0x14 selects the
// microphone with boost, mute, bypass and side tone off.
constexpr int ANALOG_BASE = 0x14;

// Digital path bits.
constexpr int DIGITAL_ADC_HPF_OFF = 0x01;
constexpr int DIGITAL_DAC_SOFT_MUTE = 0x08;

constexpr int LINE_IN_MUTE = 0x80;
constexpr int LINE_IN_DEFAULT_VOL = 0x17;

// Between codec steps: the codec is given time to settle.
constexpr unsigned STEP_PAUSE_US = 10000;

const char* result_text(int bSuccess) {
    return bSuccess ? "success" : "fail";
}

// Register 8 values for codes 0..6: the rate field plus 0x02, which is in
// every value.
constexpr int sample_rate_reg[] = {0x02, 0x06, 0x0A, 0x0E, 0x1A, 0x1E, 0x22};

struct codec_row {
    int reg;
    int value;
};

constexpr codec_row init_rows[] = {
    {15, 0x00}, {9, 0x00}, {0, 0x17}, {1, 0x17}, {2, 0x5B}, {3, 0x5B},
    {4, 0x3D},  {5, 0x00}, {6, 0x00}, {7, 0x42}, {8, 0x02}, {9, 0x01},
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
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_ACTIVE, bActive ? 0x01 : 0x00);
    puts("[AUDIO] AUDIO_InterfaceActive...\r");
    return bSuccess;
}

int AUDIO_MicBoost(int bBoost) {
    int bSuccess =
        oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH, bBoost ? ANALOG_BASE | 0x01 : ANALOG_BASE);
    puts("[AUDIO] AUDIO_MicBoost...\r");
    return bSuccess;
}

int AUDIO_MicMute(int bMute) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH, bMute ? ANALOG_BASE | 0x02 : ANALOG_BASE);
    puts("[AUDIO] AUDIO_MicMute...\r");
    return bSuccess;
}

// Clearing the select bit chooses the line input.
int AUDIO_SetInputSource(int InputSource) {
    int bSuccess = oc_i2c_audio_wr_reg(
        CODEC_ANALOG_PATH, InputSource == SOURCE_MIC ? ANALOG_BASE : ANALOG_BASE & ~0x04);
    puts("[AUDIO] AUDIO_SetInputSource...\r");
    return bSuccess;
}

int AUDIO_EnableByPass(int bEnable) {
    return oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH, bEnable ? ANALOG_BASE | 0x08 : ANALOG_BASE);
}

int AUDIO_EnableSiteTone(int bEnable) {
    return oc_i2c_audio_wr_reg(CODEC_ANALOG_PATH, bEnable ? ANALOG_BASE | 0x20 : ANALOG_BASE);
}

// The codec's bit turns the filter off, so enabling writes it clear.
int AUDIO_AdcEnableHighPassFilter(int bEnable) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_DIGITAL_PATH, bEnable ? 0x00 : DIGITAL_ADC_HPF_OFF);
    puts("[AUDIO] AUDIO_AdcEnableHighPassFilter...\r");
    return bSuccess;
}

int AUDIO_DacDeemphasisControl(int deemphasis_type) {
    int data = 0x00;
    switch (deemphasis_type) {
        case DEEMPHASIS_48K:
            data = 0x06;
            break;
        case DEEMPHASIS_44K1:
            data = 0x04;
            break;
        case DEEMPHASIS_32K:
            data = 0x02;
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
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_DIGITAL_PATH, bEnable ? DIGITAL_DAC_SOFT_MUTE : 0x00);
    puts("[AUDIO] AUDIO_DacEnableSoftMute...\r");
    return bSuccess;
}

// Codes outside the table fall back to the value of code 0.
int AUDIO_SetSampleRate(int SampleRate) {
    int data = sample_rate_reg[RATE_ADC48K_DAC48K];
    if (SampleRate >= RATE_ADC48K_DAC48K && SampleRate <= RATE_ADC44K1_DAC44K1)
        data = sample_rate_reg[SampleRate];
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_SAMPLING, data);
    puts("[AUDIO] AUDIO_SetSampleRate...\r");
    return bSuccess;
}

int AUDIO_LineInMute(int bMute) {
    const int data = bMute ? LINE_IN_MUTE | LINE_IN_DEFAULT_VOL : LINE_IN_DEFAULT_VOL;
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_IN, data);
    puts("[AUDIO] AUDIO_LineInMute...\r");
    if (bSuccess) bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_IN, data);
    puts("[AUDIO] AUDIO_LineInMute...\r");
    return bSuccess;
}

// Only the volume field is written: this also clears the line-in mute bit.
int AUDIO_SetLineInVol(int l_vol, int r_vol) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_IN, l_vol & 0x3F);
    hw_usleep(STEP_PAUSE_US);
    if (bSuccess) bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_IN, r_vol & 0x3F);
    printf("[AUDIO] set Line-In vol(%d,%d) %s\r\n", l_vol, r_vol, result_text(bSuccess));
    return bSuccess;
}

int AUDIO_SetLineOutVol(int l_vol, int r_vol) {
    int bSuccess = oc_i2c_audio_wr_reg(CODEC_LEFT_LINE_OUT, l_vol & 0x7F);
    hw_usleep(STEP_PAUSE_US);
    if (bSuccess) bSuccess = oc_i2c_audio_wr_reg(CODEC_RIGHT_LINE_OUT, r_vol & 0x7F);
    printf("[AUDIO] set Line-Out vol(%x,%x) %s\r\n", static_cast<unsigned>(l_vol),
           static_cast<unsigned>(r_vol), result_text(bSuccess));
    return bSuccess;
}
