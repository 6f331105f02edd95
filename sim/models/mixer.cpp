#include "sim/models/mixer.h"

namespace sim {

void mixer_reset(mixer& m) {
    m.regs.fill(0);
}

uint32_t mixer_read(const mixer& m, unsigned word) {
    return word < MIX_WORDS ? m.regs[word] : 0;
}

// Every word is a plain setting; the output is composed from them when a
// picture is taken, so a write has no further effect.
void mixer_write(mixer& m, unsigned word, uint32_t value) {
    switch (word) {
        case MIX_CONTROL:
        case MIX_LAYER1_X:
        case MIX_LAYER1_Y:
        case MIX_LAYER1_ENABLE:
        case MIX_LAYER2_X:
        case MIX_LAYER2_Y:
        case MIX_LAYER2_ENABLE:
            m.regs[word] = value;
            break;
        default:
            break;  // word 1 holds nothing on this mixer
    }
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
