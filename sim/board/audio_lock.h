// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The audio side's lock, and the thread that may pass it by.
//
// One thread feeds the sample FIFO, once per sample pair: a status read and
// two stores, and most of the time a second read after the wait for room.
// That thread becomes the FIFO's owner at its first access under the lock;
// from then on its status reads and data stores take no lock and no atomic
// read-modify-write: they mark themselves busy with a plain store, check
// that they still own the side, and clear the mark when done.
//
// Every other user of the audio side (the captures' beat, the end of the
// run, the status line, another thread's access) takes the lock, and the
// lock takes the ownership back first: it clears the owner, makes every
// thread of the process pass a full memory barrier (membarrier), and waits
// until the owner is out of the access it may be in. After the barrier
// either the owner's busy mark is visible to the taker or the owner's check
// sees that it owns nothing, so the two never touch the side at the same
// time; the busy mark's release and the taker's acquire hand over what the
// owner wrote. The owner takes ownership again at its next access under the
// lock. Where membarrier is missing nobody owns the side and every access
// locks, as a plain mutex would.
//
// While a thread is inside a lock-free access it takes no lock that a taker
// can hold while it waits: a taker takes the audio lock before any other
// (the beat and the end of the run hold only their own and the video
// side's), and the lock-free accesses take at most the events' lock.

#include <atomic>
#include <mutex>

#include "sim/models/clock.h"

namespace sim {

struct audio_lock {
    std::mutex mu;
    std::atomic<const thread_clock*> owner{nullptr};
    std::atomic<bool> busy{false};  // the owner is inside a lock-free access
    // Whether a thread may own the side: fast pace, no trace, recording or live
    // sound, membarrier at hand; set before the program starts, cleared under
    // the lock at the end of the run. And the board whose clocks tell the
    // owner.
    std::atomic<bool> can_own{false};
    uint64_t generation = 0;

    // BasicLockable, for std::lock_guard.
    void lock();
    void unlock() { mu.unlock(); }
};

// Readies the process's memory barriers; false when the system has none.
bool audio_lock_barriers();

// Under the lock: the calling thread (clock `t`) owns the side from now on,
// unless another does.
inline void audio_claim(audio_lock& l, const thread_clock& t) {
    if (l.can_own.load(std::memory_order_relaxed) &&
        l.owner.load(std::memory_order_relaxed) == nullptr)
        l.owner.store(&t, std::memory_order_relaxed);
}

// The owner's way in without the lock: true when the calling thread (`me`,
// its clock_self cache) owns the side and is now inside; then audio_leave
// must follow.
[[gnu::always_inline]] inline bool audio_enter(audio_lock& l, const clock_self_cache& me) {
    if (me.clock != l.owner.load(std::memory_order_relaxed) || me.generation != l.generation)
        return false;
    l.busy.store(true, std::memory_order_relaxed);
    // The store above comes before the load below in program order; the
    // taker's membarrier does for the processor what this does for the
    // compiler.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (l.owner.load(std::memory_order_relaxed) != me.clock) [[unlikely]] {
        l.busy.store(false, std::memory_order_release);
        return false;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
}

[[gnu::always_inline]] inline void audio_leave(audio_lock& l) {
    l.busy.store(false, std::memory_order_release);
}

}  // namespace sim
