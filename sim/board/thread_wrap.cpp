// Thread creation and joining as the virtual board sees them (the programs
// are linked with --wrap=pthread_create,--wrap=pthread_join; on the real
// board both pass straight through).
//
// A new thread's board clock starts at its creator's time, which keeps fast
// pacing deterministic; a thread waiting in pthread_join produces nothing,
// so it does not keep a stopped run going.

#include <pthread.h>

#include <cerrno>

#include "sim/board/virtual_board.h"

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*start)(void*), void* arg);
extern "C" int __real_pthread_join(pthread_t thread, void** result);

namespace {

struct thread_start {
    void* (*start)(void*);
    void* arg;
    int64_t start_ns;
    sim::virtual_board* board;
};

// The thread takes part in the run from its first instruction, not from its
// first register access: a stopped run must wait for what it will still do.
void* begin_thread(void* p) {
    const thread_start s = *static_cast<thread_start*>(p);
    delete static_cast<thread_start*>(p);
    sim::clock_inherit(s.start_ns);
    if (sim::board_current() == s.board) {
        sim::clock_self(s.board->clock);
        s.board->clock.starting.fetch_sub(1, std::memory_order_release);
    }
    return s.start(s.arg);
}

}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*start)(void*), void* arg) {
    sim::virtual_board* b = sim::board_current();
    if (!b) return __real_pthread_create(thread, attr, start, arg);
    if (b->settings.fault.thread) return EAGAIN;
    auto* s = new thread_start{start, arg, sim::clock_creator_time(b->clock), b};
    b->clock.starting.fetch_add(1, std::memory_order_acq_rel);
    const int rc = __real_pthread_create(thread, attr, begin_thread, s);
    if (rc != 0) {
        b->clock.starting.fetch_sub(1, std::memory_order_release);
        delete s;
    }
    return rc;
}

extern "C" int __wrap_pthread_join(pthread_t thread, void** result) {
    sim::virtual_board* b = sim::board_current();
    if (!b) return __real_pthread_join(thread, result);
    sim::clock_set_joining(b->clock, true);
    const int rc = __real_pthread_join(thread, result);
    sim::clock_set_joining(b->clock, false);
    return rc;
}
