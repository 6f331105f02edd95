// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Audio sample FIFO register words (block at 0xFF200200).

#include <array>

#include "hw/reg_words.h"

inline constexpr unsigned FIFO_LEFT = 0;   // write: left sample, bits 15..0
inline constexpr unsigned FIFO_RIGHT = 1;  // write: right sample; pushes the pair
// The block also reports its fill level and depth in pairs; the players do
// not read them.
inline constexpr unsigned FIFO_LEVEL = 2;   // read: pairs held
inline constexpr unsigned FIFO_DEPTH = 3;   // read: pairs it can hold
inline constexpr unsigned FIFO_CLEAR = 4;   // write 1: empty the FIFO
inline constexpr unsigned FIFO_STATUS = 5;  // read: bit 0 full

inline constexpr unsigned FIFO_STATUS_FULL = 0x1;

// The sample words are only written, the status, level and depth only read.
inline constexpr std::array<reg_word_row, 6> FIFO_WORD_ROWS = {{
    {FIFO_LEFT, "left", reg_access::write},
    {FIFO_RIGHT, "right", reg_access::write},
    {FIFO_LEVEL, "level", reg_access::read},
    {FIFO_DEPTH, "depth", reg_access::read},
    {FIFO_CLEAR, "clear", reg_access::write},
    {FIFO_STATUS, "status", reg_access::read},
}};
inline constexpr unsigned FIFO_REG_WORDS = reg_words_in(FIFO_WORD_ROWS);
