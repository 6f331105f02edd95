// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Audio sample FIFO register words (block at 0xFF200200).

inline constexpr unsigned FIFO_LEFT = 0;   // write: left sample, bits 15..0
inline constexpr unsigned FIFO_RIGHT = 1;  // write: right sample; pushes the pair
// The block also reports its fill level and depth in pairs; the players do
// not read them.
inline constexpr unsigned FIFO_LEVEL = 2;   // read: pairs held
inline constexpr unsigned FIFO_DEPTH = 3;   // read: pairs it can hold
inline constexpr unsigned FIFO_CLEAR = 4;   // write 1: empty the FIFO
inline constexpr unsigned FIFO_STATUS = 5;  // read: bit 0 full
inline constexpr unsigned FIFO_REG_WORDS = 6;

inline constexpr unsigned FIFO_STATUS_FULL = 0x1;
