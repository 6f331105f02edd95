// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/audio_lock.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sim {

namespace {

long membarrier(int cmd) {
    return syscall(SYS_membarrier, cmd, 0, 0);
}

}  // namespace

bool audio_lock_barriers() {
    static const bool ready = membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
    return ready;
}

void audio_lock::lock() {
    mu.lock();
    const thread_clock* held = owner.load(std::memory_order_relaxed);
    if (held == nullptr) return;
    const clock_self_cache& me = clock_self_last;
    if (held == me.clock && me.generation == generation) return;  // the owner itself
    owner.store(nullptr, std::memory_order_relaxed);
    // Every thread passes a full barrier: the owner's busy mark, if it
    // entered before, is seen below; if not, it sees that it owns nothing.
    // Registered before any thread could own the side.
    membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    while (busy.load(std::memory_order_acquire)) sched_yield();
}

}  // namespace sim
