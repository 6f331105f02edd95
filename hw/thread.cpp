// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/thread.h"

// --wrap binds this name to the C library's function at link time. C linkage keeps the symbol
// unmangled, as the linker spells it.
extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*start)(void*), void* arg);
extern "C" int __real_pthread_join(pthread_t thread, void** result);

namespace {
// Borrowed, not copied: the table and its ctx must outlive their installation. Null means no hook.
const hw_thread_ops* threads = nullptr;
}

void hw_install_thread(const hw_thread_ops* ops) {
    threads = ops;
}

int hw_real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                           void* arg) {
    return __real_pthread_create(thread, attr, start, arg);
}

int hw_real_pthread_join(pthread_t thread, void** result) {
    return __real_pthread_join(thread, result);
}

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                     void* (*start)(void*), void* arg) {
    // One read into t serves the null test, the function and its ctx, so all three belong to one
    // table.
    if (const hw_thread_ops* t = threads) return t->create(t->ctx, thread, attr, start, arg);
    return __real_pthread_create(thread, attr, start, arg);
}

extern "C" int __wrap_pthread_join(pthread_t thread, void** result) {
    if (const hw_thread_ops* t = threads) return t->join(t->ctx, thread, result);
    return __real_pthread_join(thread, result);
}
