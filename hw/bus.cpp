// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/bus.h"

const hw_bus_ops* hw_bus = nullptr;

void hw_install_bus(const hw_bus_ops* ops) {
    hw_bus = ops;
}

// hw_bus_read and hw_bus_write turn the accessor's pointer into a physical
// address through the window table; they are defined in window.cpp, beside
// the table, so that the lookup on every access needs no further call.
