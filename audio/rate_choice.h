#pragma once
// The codec rate both players choose from a file's sampling rate. The rows are
// tested in order; every rate without a row of its own (22050, 24000, 11025,
// a 0 from a reserved index ...) falls to the 96 kHz row.

#include <array>
#include <cstdio>

#include "audio/audio_control.h"

struct rate_choice {
    int hz;  // 0 in the last row: matches any rate
    int code;
    const char* message;
};

inline constexpr std::array<rate_choice, 5> kRateChoices{{
    {8000, RATE_ADC8K_DAC8K, "set audio chip smaple rate 8000"},
    {32000, RATE_ADC32K_DAC32K, "set audio chip smaple rate 32000"},
    {48000, RATE_ADC48K_DAC48K, "set audio chip smaple rate 48000"},
    {44100, RATE_ADC44K1_DAC44K1, "set audio chip smaple rate 44100"},
    {0, RATE_ADC96K_DAC96K, "set audio chip smaple rate 96000"},
}};

constexpr const rate_choice& choose_rate(int hz) {
    for (const auto& row : kRateChoices)
        if (row.hz == hz) return row;
    return kRateChoices.back();
}

// Sets the codec rate for a file of `hz` and prints the row's message. The
// codec's result is not looked at: playback goes on whatever it says.
inline void set_rate_for(int hz) {
    const rate_choice& row = choose_rate(hz);
    AUDIO_SetSampleRate(row.code);
    puts(row.message);
}
