// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Video mixer register words (block at 0xFF200000).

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
inline constexpr unsigned MIX_WORDS = 8;
inline constexpr int MIX_LAYERS = 2;

inline constexpr unsigned MIX_STOP = 0;
inline constexpr unsigned MIX_GO = 1;
