// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The virtual memory device: "/dev/mem" as the virtual board offers it.
// Opening gives a descriptor of its own; the lightweight-bridge mapping is
// address space that faults on any direct touch, so that only the register
// accessors reach the models; the main-bridge mapping is ordinary memory,
// reserved but not committed, which the frame reader reads. Only the exact
// calls the programs make are accepted; a refusal sets errno as the real
// call would and goes to memdev_refused.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/models/block_ops.h"
#include "sim/models/effects.h"
#include "sim/models/faults.h"

namespace sim {

struct virtual_memdev {
    board_faults faults;
    int fd = -1;
    void* regs = nullptr;  // lightweight-bridge window
    void* axi = nullptr;   // main-bridge window
};

void memdev_reset(virtual_memdev& m, const board_faults& faults);
// Releases what is still mapped or open (tests).
void memdev_release(virtual_memdev& m);

int memdev_open(virtual_memdev& m, const char* path, int flags, const model_effects& fx);
void* memdev_mmap(virtual_memdev& m, void* addr, size_t length, int prot, int flags, int fd,
                  off_t offset, const model_effects& fx);
int memdev_munmap(virtual_memdev& m, void* addr, size_t length, const model_effects& fx);
int memdev_close(virtual_memdev& m, int fd, const model_effects& fx);

// The main-bridge memory, empty before it is mapped.
std::span<uint8_t> memdev_axi_memory(const virtual_memdev& m);

// The main-bridge memory on the bus, a word at a time: before it is mapped
// a read answers 0 and a write is lost.
block_answer memdev_axi_read(virtual_memdev& m, unsigned word, int64_t now,
                             const model_effects& fx);
void memdev_axi_write(virtual_memdev& m, unsigned word, uint32_t value, int64_t now,
                      const model_effects& fx);
inline constexpr block_ops<virtual_memdev> AXI_MEMORY_OPS = {memdev_axi_read, memdev_axi_write};

}  // namespace sim
