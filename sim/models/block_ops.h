// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A model's ops as the table of blocks maps them, the way an emulator's
// device hands its memory region a read and a write: the model's own state,
// the word, the board time of the access, and where what it sets off goes.
// Each model defines its ops beside itself; the table only says where on
// the bus they answer and under which lock.

#include <climits>
#include <cstdint>

#include "sim/models/effects.h"

namespace sim {

// What a read answers, and for a block found busy the board time at which
// it stops being so: the calling thread waits for that once the block's
// lock is released.
struct block_answer {
    uint32_t value;
    int64_t wait_until = INT64_MIN;
};

template <typename Model>
struct block_ops {
    block_answer (*read)(Model& m, unsigned word, int64_t now, const model_effects& fx);
    void (*write)(Model& m, unsigned word, uint32_t value, int64_t now, const model_effects& fx);
};

}  // namespace sim
