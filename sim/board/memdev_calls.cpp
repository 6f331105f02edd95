// SPDX-License-Identifier: GPL-2.0-or-later
// The memory-device calls through the seam, handed to the memory-device
// model; a refusal reaches the event log through the board's effects.

#include <mutex>

#include "sim/board/board_parts.h"

namespace sim {

int op_open(void* ctx, const char* path, int flags) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    return memdev_open(b.memdev, path, flags, b.effects);
}

void* op_mmap(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    return memdev_mmap(b.memdev, addr, length, prot, flags, fd, offset, b.effects);
}

int op_munmap(void* ctx, void* addr, size_t length) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    return memdev_munmap(b.memdev, addr, length, b.effects);
}

int op_close(void* ctx, int fd) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    return memdev_close(b.memdev, fd, b.effects);
}

}  // namespace sim
