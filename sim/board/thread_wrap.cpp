// SPDX-License-Identifier: GPL-2.0-or-later
// Thread creation and joining as the virtual board sees them, installed as
// the seam's thread hook (hw/thread.h) while the board is installed.
//
// A new thread's board clock starts at its creator's time, which keeps fast
// pacing deterministic; a thread waiting in pthread_join produces nothing,
// so it does not keep a stopped run going.

#include <pthread.h>

#include <cerrno>

#include "hw/thread.h"
#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

struct thread_start {
    void* (*start)(void*);
    void* arg;
    int64_t start_ns;
    virtual_board* board;
};

// The thread takes part in the run from its first instruction, not from its
// first register access: a stopped run must wait for what it will still do.
void* begin_thread(void* p) {
    const thread_start s = *static_cast<thread_start*>(p);
    delete static_cast<thread_start*>(p);
    clock_inherit(s.start_ns);
    if (board_current() == s.board) {
        captures_thread_begins(*s.board, s.start_ns);
        clock_self(s.board->clock);
        s.board->clock.starting.fetch_sub(1, std::memory_order_release);
    }
    void* result = s.start(s.arg);
    if (board_current() == s.board) captures_thread_rests(*s.board);
    return result;
}

int board_thread_create(void*, pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                        void* arg) {
    virtual_board* b = board_current();
    if (!b) return hw_real_pthread_create(thread, attr, start, arg);
    if (b->settings.fault.thread) return EAGAIN;
    auto* s = new thread_start{start, arg, clock_creator_time(b->clock), b};
    b->clock.starting.fetch_add(1, std::memory_order_acq_rel);
    const int rc = hw_real_pthread_create(thread, attr, begin_thread, s);
    if (rc != 0) {
        b->clock.starting.fetch_sub(1, std::memory_order_release);
        delete s;
    }
    return rc;
}

int board_thread_join(void*, pthread_t thread, void** result) {
    virtual_board* b = board_current();
    if (!b) return hw_real_pthread_join(thread, result);
    captures_thread_rests(*b);
    clock_set_joining(b->clock, true);
    const int rc = hw_real_pthread_join(thread, result);
    clock_set_joining(b->clock, false);
    return rc;
}

}  // namespace

const hw_thread_ops board_thread_ops{board_thread_create, board_thread_join, nullptr};

}  // namespace sim
