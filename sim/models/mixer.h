// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Video mixer model: two layers placed on a 1920x1080 output picture.
// Layer 2 is fed by the frame reader; layer 1 has no input on this board and
// is drawn as an empty outlined placeholder. Every register is a plain
// setting: the output is composed from them when a picture is taken, so an
// access has no effect beyond the word itself.

#include <array>
#include <cstdint>

#include "hw/mixer_regs.h"
#include "sim/models/block_ops.h"
#include "sim/models/reg_map.h"

namespace sim {

inline constexpr int MIX_OUT_WIDTH = 1920;
inline constexpr int MIX_OUT_HEIGHT = 1080;
// The size the placeholder of layer 1 is drawn at.
inline constexpr int MIX_PLACEHOLDER_WIDTH = 640;
inline constexpr int MIX_PLACEHOLDER_HEIGHT = 480;
// Its outline, of this colour and width, as snapshots and the live window
// both draw it.
inline constexpr uint8_t PLACEHOLDER_RGB[3] = {0x60, 0x90, 0x60};
inline constexpr int PLACEHOLDER_OUTLINE = 3;

inline constexpr auto MIX_ACCESS = reg_map_of<MIX_WORDS>(MIX_WORD_ROWS);
inline constexpr reg_block MIX_REGS = {"mixer", MIX_ACCESS};

// Stopped, both layers off at the corner.
inline constexpr std::array<uint32_t, MIX_WORDS> MIX_RESET_VALUES{};

struct mixer {
    std::array<uint32_t, MIX_WORDS> regs = MIX_RESET_VALUES;
};

uint32_t mixer_read(const mixer& m, unsigned word, const model_effects& fx);
void mixer_write(mixer& m, unsigned word, uint32_t value, const model_effects& fx);

// On the bus: every word a plain setting, whenever it is made.
inline constexpr block_ops<mixer> MIXER_OPS = {
    [](mixer& m, unsigned word, int64_t, const model_effects& fx) {
        return block_answer{mixer_read(m, word, fx)};
    },
    [](mixer& m, unsigned word, uint32_t value, int64_t, const model_effects& fx) {
        mixer_write(m, word, value, fx);
    },
};

// What the registers say, for whoever draws the output picture (inline: the
// live module has the mixer's state but none of the board's code).
inline void mixer_reset(mixer& m) {
    m.regs = MIX_RESET_VALUES;
}
inline bool mixer_running(const mixer& m) {
    return (m.regs[MIX_CONTROL] & 1) != 0;
}
inline bool mixer_layer_enabled(const mixer& m, int layer) {
    return layer >= 1 && layer <= MIX_LAYERS && (m.regs[mix_layer_enable(layer)] & 1) != 0;
}
// Positions are 12-bit fields on the mixer; larger values wrap.
inline int mixer_layer_x(const mixer& m, int layer) {
    return int(m.regs[mix_layer_x(layer)] & 0xFFF);
}
inline int mixer_layer_y(const mixer& m, int layer) {
    return int(m.regs[mix_layer_y(layer)] & 0xFFF);
}

}  // namespace sim
