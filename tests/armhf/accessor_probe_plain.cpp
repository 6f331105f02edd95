// SPDX-License-Identifier: GPL-2.0-or-later
// The probe functions written without the accessors: plain, non-volatile
// accesses and no bus. The accessor check must reject this object (merged
// reads, dropped stores, no seam); the test that runs it proves the check
// can fail.

#include <cstdint>

extern "C" {

uint32_t probe_read_one(const uint32_t* block) {
    return block[5];
}

void probe_write_one(uint32_t* block, uint32_t value) {
    block[3] = value;
}

uint32_t probe_sequence(uint32_t* block, uint32_t value) {
    block[0] = value;
    uint32_t a = block[2];
    uint32_t b = block[2];
    block[7] = a ^ b;
    return a + b;
}

void probe_write_twice(uint32_t* block, uint32_t value) {
    block[1] = value;
    block[1] = value;
}

}  // extern "C"
