// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/mixer.h"

namespace sim {

// Indexing regs relies on access_ok having turned away words past the map; a refused read is
// reported and gives 0.
uint32_t mixer_read(const mixer& m, unsigned word, const model_effects& fx) {
    if (!access_ok(fx, MIX_REGS, word, false)) return 0;
    return m.regs[word];
}

void mixer_write(mixer& m, unsigned word, uint32_t value, const model_effects& fx) {
    if (!access_ok(fx, MIX_REGS, word, true, value)) return;
    m.regs[word] = value;
}

}  // namespace sim
