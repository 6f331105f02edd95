// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Frame reader register words (block at 0xFF200100). Each frame owns a group
// of seven words: base, words, cycles, (unused), width, height, interlace.

#include <array>

#include "hw/reg_words.h"

inline constexpr unsigned FR_CONTROL = 0;
inline constexpr unsigned FR_ACTIVE_FRAME = 3;
inline constexpr unsigned FR_FRAME0 = 4;
inline constexpr unsigned FR_FRAME1 = 11;
inline constexpr unsigned FR_BASE = 0;  // offsets within a frame group
inline constexpr unsigned FR_WORDS = 1;
inline constexpr unsigned FR_CYCLES = 2;
inline constexpr unsigned FR_GAP = 3;  // holds nothing
inline constexpr unsigned FR_WIDTH = 4;
inline constexpr unsigned FR_HEIGHT = 5;
inline constexpr unsigned FR_INTERLACE = 6;

inline constexpr unsigned FR_STOP = 0;
inline constexpr unsigned FR_GO = 1;

// Every word is a setting, read back as written; words 1 and 2 and the gap
// of each frame group hold nothing (the gap has a name in the trace all the
// same).
inline constexpr std::array<reg_word_row, 16> FR_WORD_ROWS = {{
    {FR_CONTROL, "control", reg_access::read_write},
    {FR_ACTIVE_FRAME, "active_frame", reg_access::read_write},
    {FR_FRAME0 + FR_BASE, "frame0_base", reg_access::read_write},
    {FR_FRAME0 + FR_WORDS, "frame0_words", reg_access::read_write},
    {FR_FRAME0 + FR_CYCLES, "frame0_cycles", reg_access::read_write},
    {FR_FRAME0 + FR_GAP, "frame0_unused", reg_access::none},
    {FR_FRAME0 + FR_WIDTH, "frame0_width", reg_access::read_write},
    {FR_FRAME0 + FR_HEIGHT, "frame0_height", reg_access::read_write},
    {FR_FRAME0 + FR_INTERLACE, "frame0_interlace", reg_access::read_write},
    {FR_FRAME1 + FR_BASE, "frame1_base", reg_access::read_write},
    {FR_FRAME1 + FR_WORDS, "frame1_words", reg_access::read_write},
    {FR_FRAME1 + FR_CYCLES, "frame1_cycles", reg_access::read_write},
    {FR_FRAME1 + FR_GAP, "frame1_unused", reg_access::none},
    {FR_FRAME1 + FR_WIDTH, "frame1_width", reg_access::read_write},
    {FR_FRAME1 + FR_HEIGHT, "frame1_height", reg_access::read_write},
    {FR_FRAME1 + FR_INTERLACE, "frame1_interlace", reg_access::read_write},
}};
inline constexpr unsigned FR_REG_WORDS = reg_words_in(FR_WORD_ROWS);
