// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Frame reader register words (block at 0xFF200100). Each frame owns a group
// of seven words: base, words, cycles, (unused), width, height, interlace.

inline constexpr unsigned FR_CONTROL = 0;
inline constexpr unsigned FR_ACTIVE_FRAME = 3;
inline constexpr unsigned FR_FRAME0 = 4;
inline constexpr unsigned FR_FRAME1 = 11;
inline constexpr unsigned FR_BASE = 0;  // offsets within a frame group
inline constexpr unsigned FR_WORDS = 1;
inline constexpr unsigned FR_CYCLES = 2;
inline constexpr unsigned FR_WIDTH = 4;
inline constexpr unsigned FR_HEIGHT = 5;
inline constexpr unsigned FR_INTERLACE = 6;
inline constexpr unsigned FR_REG_WORDS = 18;

inline constexpr unsigned FR_STOP = 0;
inline constexpr unsigned FR_GO = 1;
