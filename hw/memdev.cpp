#include "hw/memdev.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
const hw_memdev_ops* memdev = nullptr;
}

void hw_install_memdev(const hw_memdev_ops* ops) {
    memdev = ops;
}

int hw_open(const char* path, int flags) {
    if (memdev) return memdev->open(memdev->ctx, path, flags);
    return ::open(path, flags);
}

void* hw_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    if (memdev) return memdev->mmap(memdev->ctx, addr, length, prot, flags, fd, offset);
    return ::mmap(addr, length, prot, flags, fd, offset);
}

int hw_munmap(void* addr, size_t length) {
    if (memdev) return memdev->munmap(memdev->ctx, addr, length);
    return ::munmap(addr, length);
}

int hw_close(int fd) {
    if (memdev) return memdev->close(memdev->ctx, fd);
    return ::close(fd);
}
