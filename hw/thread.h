// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Thread creation and joining. The programs are linked with
// --wrap=pthread_create,--wrap=pthread_join, so their calls land here; with
// no hook installed they pass straight to the C library. The virtual board,
// loaded at run time, installs a hook to carry its clock across threads.

#include <pthread.h>

struct hw_thread_ops {
    int (*create)(void* ctx, pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                  void* arg);
    int (*join)(void* ctx, pthread_t thread, void** result);
    void* ctx;
};

void hw_install_thread(const hw_thread_ops* ops);  // null: the C library's own

// The C library's calls, for a hook to hand on to (a hook calling
// pthread_create itself would come back to the hook).
int hw_real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                           void* arg);
int hw_real_pthread_join(pthread_t thread, void** result);
