// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The bus a register access is handed to when the program is not on the real
// board: the virtual board's device models, or a test's recording bus.

#include <cstdint>

struct hw_bus_ops {
    uint32_t (*read)(void* ctx, uint32_t phys);
    void (*write)(void* ctx, uint32_t phys, uint32_t value);
    // An access through a pointer that lies in no registered window.
    void (*stray)(void* ctx, const volatile void* where, bool is_write, uint32_t value);
    void* ctx;
};

// Null on the real board: the accessors then touch the register directly.
extern const hw_bus_ops* hw_bus;

void hw_install_bus(const hw_bus_ops* ops);

// Out of line on purpose: keeps the real-board path of the accessors small.
uint32_t hw_bus_read(const volatile uint32_t* where);
void hw_bus_write(volatile uint32_t* where, uint32_t value);
