// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/memdev.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hw/iomem.h"
#include "hw/memory_map.h"

namespace {
const hw_memdev_ops* memdev = nullptr;

const char* window_name(off_t offset) {
    if (offset == off_t(HW_REGS_BASE)) return "lightweight-bridge window";
    if (offset == off_t(AXI_BASE)) return "main-bridge window";
    return "window";
}

// The kernel's map of physical memory; false with errno set when it cannot
// be read.
bool read_iomem(std::string* text) {
    FILE* f = fopen("/proc/iomem", "r");
    if (!f) return false;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, got);
    const bool ok = !ferror(f);
    const int saved = errno;
    fclose(f);
    errno = saved;
    return ok;
}

// On the board a window is mapped only when the kernel's map shows no System
// RAM inside it; the refusal names the window and the ranges.
bool clear_of_ram(size_t length, off_t offset) {
    const char* name = window_name(offset);
    const auto start = static_cast<uint64_t>(offset);
    std::string text;
    std::string line;
    if (!read_iomem(&text))
        line = iomem_unreadable(name, start, length, strerror(errno));
    else
        line = iomem_refusal(name, start, length, iomem_check_window(text, start, length));
    if (line.empty()) return true;
    puts(line.c_str());
    return false;
}

}  // namespace

void hw_install_memdev(const hw_memdev_ops* ops) {
    memdev = ops;
}

int hw_open(const char* path, int flags) {
    if (memdev) return memdev->open(memdev->ctx, path, flags);
    return ::open(path, flags);
}

void* hw_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    if (memdev) return memdev->mmap(memdev->ctx, addr, length, prot, flags, fd, offset);
    if (!clear_of_ram(length, offset)) {
        errno = EPERM;
        return MAP_FAILED;
    }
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
