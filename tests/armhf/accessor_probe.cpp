// SPDX-License-Identifier: GPL-2.0-or-later
// Probe functions for the register accessors. scripts/check-accessors
// disassembles this object and counts the loads and stores each function
// makes through its block pointer: on the board every accessor must be one
// 32-bit ldr or str, in program order, next to the branch on hw_bus.
//
// Each function takes the block pointer in r0 (and a value in r1); the line
// above it lists its register accesses in order (W<n> / R<n>: one store to /
// load from register n).

#include <cstdint>

#include "hw/reg.h"

extern "C" {

// expect probe_read_one: R5
uint32_t probe_read_one(const volatile uint32_t* block) {
    return reg_read(block, 5);
}

// expect probe_write_one: W3
void probe_write_one(volatile uint32_t* block, uint32_t value) {
    reg_write(block, 3, value);
}

// Write, read, read, write: a select followed by a status poll of two reads
// and an acknowledge. Two reads of the same register must stay two loads.
// expect probe_sequence: W0 R2 R2 W7
uint32_t probe_sequence(volatile uint32_t* block, uint32_t value) {
    reg_write(block, 0, value);
    uint32_t a = reg_read(block, 2);
    uint32_t b = reg_read(block, 2);
    reg_write(block, 7, a ^ b);
    return a + b;
}

// The same register written twice in a row: neither store may be dropped.
// expect probe_write_twice: W1 W1
void probe_write_twice(volatile uint32_t* block, uint32_t value) {
    reg_write(block, 1, value);
    reg_write(block, 1, value);
}

}  // extern "C"
