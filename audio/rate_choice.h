// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The codec rate both players choose from a file's sampling rate. A rate the
// codec has (8000, 32000, 48000, 44100, 96000 Hz) is set as it is, and the
// samples reach the DAC unchanged. Any other rate is resampled to 44100 or
// 48000 Hz, the one it shares the larger divisor with: 44100 for 11025 and
// 22050, 48000 for 12000, 16000 and 24000. A rate too far out to resample
// (the 0 of a reserved index) keeps the 96 kHz setting it has always had.

#include <array>
#include <cstdio>
#include <numeric>

#include "audio/audio_control.h"

struct rate_choice {
    int hz;
    int code;
    const char* message;
};

inline constexpr std::array<rate_choice, 5> kRateChoices{{
    {8000, RATE_ADC8K_DAC8K, "set audio chip smaple rate 8000"},
    {32000, RATE_ADC32K_DAC32K, "set audio chip smaple rate 32000"},
    {48000, RATE_ADC48K_DAC48K, "set audio chip smaple rate 48000"},
    {44100, RATE_ADC44K1_DAC44K1, "set audio chip smaple rate 44100"},
    {96000, RATE_ADC96K_DAC96K, "set audio chip smaple rate 96000"},
}};

// The rates a file may have to be resampled from.
inline constexpr int kResampleMinHz = 1000;
inline constexpr int kResampleMaxHz = 384000;

struct rate_plan {
    const rate_choice* row;  // the codec rate to set
    bool resample;           // the file's samples must be resampled to row->hz
};

constexpr rate_plan plan_rate(int hz) {
    for (const auto& row : kRateChoices)
        if (row.hz == hz) return {&row, false};
    if (hz < kResampleMinHz || hz > kResampleMaxHz) return {&kRateChoices[4], false};
    const bool cd = std::gcd(hz, 44100) > std::gcd(hz, 48000);
    return {cd ? &kRateChoices[3] : &kRateChoices[2], true};
}

// Sets the codec rate for a file of `hz` and prints the message of the rate
// really set. The codec's result is not looked at: playback goes on whatever
// it says.
inline rate_plan set_rate_for(int hz) {
    const rate_plan plan = plan_rate(hz);
    AUDIO_SetSampleRate(plan.row->code);
    puts(plan.row->message);
    return plan;
}
