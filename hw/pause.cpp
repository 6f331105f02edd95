// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/pause.h"

#include <unistd.h>

namespace {
// Sends each pause to the installed hook, or to the system's usleep while none is set.
const hw_pause_ops* pauser = nullptr;
}

void hw_install_pause(const hw_pause_ops* ops) {
    pauser = ops;
}

void hw_usleep(unsigned usec) {
    if (pauser) {
        pauser->pause(pauser->ctx, usec);
        return;
    }
    ::usleep(usec);
}
