// SPDX-License-Identifier: GPL-2.0-or-later
// The seam's thread hook: the programs' pthread_create and pthread_join
// reach an installed hook, and the C library when none is installed.

#include <gtest/gtest.h>

#include <vector>

#include "hw/thread.h"

namespace {

// Shared record of the hooks' calls, reached through the ctx pointer installed with them: 'c' for
// a creation, 'j' for a join, in order of arrival.
struct hook_log {
    std::vector<char> calls;
};

int hooked_create(void* ctx, pthread_t* t, const pthread_attr_t* attr, void* (*start)(void*),
                  void* arg) {
    static_cast<hook_log*>(ctx)->calls.push_back('c');
    // The hw_real_ entry is needed here: the plain pthread_create leads back to the installed
    // hook, so calling it would recurse.
    return hw_real_pthread_create(t, attr, start, arg);
}

int hooked_join(void* ctx, pthread_t t, void** result) {
    static_cast<hook_log*>(ctx)->calls.push_back('j');
    return hw_real_pthread_join(t, result);
}

void* answer(void*) {
    return reinterpret_cast<void*>(42);
}

int run_one_thread() {
    pthread_t t;
    if (pthread_create(&t, nullptr, answer, nullptr) != 0) return -1;
    void* result = nullptr;
    if (pthread_join(t, &result) != 0) return -1;
    return int(reinterpret_cast<intptr_t>(result));
}

}  // namespace

TEST(ThreadHook, CreationAndJoiningGoThroughAnInstalledHook) {
    hook_log log;
    const hw_thread_ops ops{hooked_create, hooked_join, &log};
    hw_install_thread(&ops);
    EXPECT_EQ(run_one_thread(), 42);
    // Taken out before ops and log leave scope, since the installed table points at both; the
    // second run then adds nothing to the two entries.
    hw_install_thread(nullptr);
    EXPECT_EQ(log.calls, (std::vector<char>{'c', 'j'}));

    EXPECT_EQ(run_one_thread(), 42);
    EXPECT_EQ(log.calls.size(), 2u);
}
