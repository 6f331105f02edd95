// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/mixer.h"

namespace sim {

void mixer_reset(mixer& m) {
    m.regs = MIX_RESET_VALUES;
}

uint32_t mixer_read(const mixer& m, unsigned word, const model_effects& fx) {
    if (!access_ok(fx, MIX_REGS, word, false)) return 0;
    return m.regs[word];
}

void mixer_write(mixer& m, unsigned word, uint32_t value, const model_effects& fx) {
    if (!access_ok(fx, MIX_REGS, word, true, value)) return;
    m.regs[word] = value;
}

bool mixer_running(const mixer& m) {
    return (m.regs[MIX_CONTROL] & 1) != 0;
}

bool mixer_layer_enabled(const mixer& m, int layer) {
    return layer >= 1 && layer <= MIX_LAYERS && (m.regs[mix_layer_enable(layer)] & 1) != 0;
}

// Positions are 12-bit fields on the mixer; larger values wrap.
int mixer_layer_x(const mixer& m, int layer) {
    return int(m.regs[mix_layer_x(layer)] & 0xFFF);
}
int mixer_layer_y(const mixer& m, int layer) {
    return int(m.regs[mix_layer_y(layer)] & 0xFFF);
}

}  // namespace sim
