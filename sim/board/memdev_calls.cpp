// The memory-device calls through the seam, handed to the memory-device
// model; a refusal is logged as an event.

#include <cerrno>
#include <mutex>

#include "sim/board/board_parts.h"

namespace sim {

namespace {

void note_refusal(virtual_board& b) {
    if (b.memdev.refusal)
        event_memdev_refusal(b.events, clock_now(b.clock, clock_self(b.clock)), b.memdev.refusal);
}

}  // namespace

int op_open(void* ctx, const char* path, int flags) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_open(b.memdev, path, flags);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

void* op_mmap(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    void* r = memdev_mmap(b.memdev, addr, length, prot, flags, fd, offset);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

int op_munmap(void* ctx, void* addr, size_t length) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_munmap(b.memdev, addr, length);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

int op_close(void* ctx, int fd) {
    auto& b = *static_cast<virtual_board*>(ctx);
    std::lock_guard lock(b.memdev_mu);
    const int r = memdev_close(b.memdev, fd);
    const int saved = errno;
    note_refusal(b);
    errno = saved;
    return r;
}

}  // namespace sim
