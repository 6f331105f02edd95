// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The physical-memory device: open, map, unmap, close. The real form is POSIX
// on "/dev/mem", and maps a window only when /proc/iomem shows no System RAM
// inside it (hw/iomem.h); the virtual board installs its own form.

#include <sys/types.h>

#include <cstddef>

struct hw_memdev_ops {
    int (*open)(void* ctx, const char* path, int flags);
    void* (*mmap)(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset);
    int (*munmap)(void* ctx, void* addr, size_t length);
    int (*close)(void* ctx, int fd);
    void* ctx;
};

// Null selects the real form.
void hw_install_memdev(const hw_memdev_ops* ops);

int hw_open(const char* path, int flags);
// Returns MAP_FAILED on failure, like mmap.
void* hw_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int hw_munmap(void* addr, size_t length);
int hw_close(int fd);
