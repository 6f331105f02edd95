// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Console text the tests compare whole.

#include <string>

// A codec line written as a line: "[AUDIO] NAME...\r" then a line feed.
inline std::string audio_line(const std::string& name) {
    return "[AUDIO] " + name + "...\r\n";
}

// What start-up prints from the I2C set-up to the end of the codec start-up,
// with the I2C master reading back right; `init_result` and `vol_result` are
// "success" or "fail".
inline std::string codec_startup_transcript(const char* init_result = "success",
                                            const char* vol_result = "success") {
    return std::string("\n prescale low byte set is success! \n") +
           "\n prescale high byte set is success! \n" + "\n I2C core is enabled! \n" +
           "[AUDIO] AUDIO_Init...\r\n" + "[AUDIO] AUDIO_Init " + init_result + "\r\n" +
           audio_line("AUDIO_InterfaceActive") + audio_line("AUDIO_DacEnableSoftMute") +
           audio_line("AUDIO_MicMute") + audio_line("AUDIO_LineInMute") +
           audio_line("AUDIO_LineInMute") + audio_line("AUDIO_DacEnableSoftMute") +
           "[AUDIO] set Line-Out vol(79,79) " + vol_result + "\r\n" +
           audio_line("AUDIO_DacEnableSoftMute") + audio_line("AUDIO_SetSampleRate") +
           audio_line("AUDIO_InterfaceActive");
}
