// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Register accessors. Every access to a register block goes through these:
// on the real board one aligned 32-bit volatile load or store, in program
// order; with a bus installed, the access is handed to it with its physical
// address.

#include <cstdint>

#include "hw/bus.h"

inline uint32_t reg_read(const volatile uint32_t* block, unsigned n) {
    const volatile uint32_t* where = block + n;
    if (__builtin_expect(hw_bus != nullptr, 0)) return hw_bus_read(where);
    return *where;
}

inline void reg_write(volatile uint32_t* block, unsigned n, uint32_t value) {
    volatile uint32_t* where = block + n;
    if (__builtin_expect(hw_bus != nullptr, 0)) {
        hw_bus_write(where, value);
        return;
    }
    *where = value;
}
