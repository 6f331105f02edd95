// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Video mixer register words (block at 0xFF200000).

#include <array>

#include "hw/reg_words.h"

inline constexpr unsigned MIX_CONTROL = 0;
// Layer N: X at word 3N-1, Y at word 3N, enable at word 3N+1.
inline constexpr unsigned mix_layer_x(int layer) {
    return 3u * unsigned(layer) - 1u;
}
inline constexpr unsigned mix_layer_y(int layer) {
    return 3u * unsigned(layer);
}
inline constexpr unsigned mix_layer_enable(int layer) {
    return 3u * unsigned(layer) + 1u;
}
inline constexpr unsigned MIX_LAYER1_X = mix_layer_x(1);            // 2
inline constexpr unsigned MIX_LAYER1_Y = mix_layer_y(1);            // 3
inline constexpr unsigned MIX_LAYER1_ENABLE = mix_layer_enable(1);  // 4
inline constexpr unsigned MIX_LAYER2_X = mix_layer_x(2);            // 5
inline constexpr unsigned MIX_LAYER2_Y = mix_layer_y(2);            // 6
inline constexpr unsigned MIX_LAYER2_ENABLE = mix_layer_enable(2);  // 7
inline constexpr int MIX_LAYERS = 2;

inline constexpr unsigned MIX_STOP = 0;
inline constexpr unsigned MIX_GO = 1;

// Every word is a setting, read back as written; word 1 holds nothing on
// this mixer.
inline constexpr std::array<reg_word_row, 7> MIX_WORD_ROWS = {{
    {MIX_CONTROL, "control", reg_access::read_write},
    {MIX_LAYER1_X, "layer1_x", reg_access::read_write},
    {MIX_LAYER1_Y, "layer1_y", reg_access::read_write},
    {MIX_LAYER1_ENABLE, "layer1_enable", reg_access::read_write},
    {MIX_LAYER2_X, "layer2_x", reg_access::read_write},
    {MIX_LAYER2_Y, "layer2_y", reg_access::read_write},
    {MIX_LAYER2_ENABLE, "layer2_enable", reg_access::read_write},
}};
inline constexpr unsigned MIX_WORDS = reg_words_in(MIX_WORD_ROWS);
