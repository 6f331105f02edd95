// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fixed pauses between hardware steps. On the virtual board with fast pacing
// a pause advances board time instead of sleeping.

struct hw_pause_ops {
    void (*pause)(void* ctx, unsigned usec);
    void* ctx;
};

void hw_install_pause(const hw_pause_ops* ops);  // null: really sleep
void hw_usleep(unsigned usec);
