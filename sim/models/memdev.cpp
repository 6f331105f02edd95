// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/memdev.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hw/memory_map.h"
#include "hw/window.h"

namespace sim {

namespace {

constexpr int kOpenFlags = O_RDWR | O_SYNC;
constexpr int kProt = PROT_READ | PROT_WRITE;

// Every refusal: reported first, so that errno is the call's own when the
// caller gets it back, then the call's failure value.
template <typename T>
T refuse(const model_effects& fx, const char* why, int err, T failed) {
    // The effect may itself change errno, hence the assignment after it.
    fx.memdev_refused(fx.ctx, why);
    errno = err;
    return failed;
}

int refuse(const model_effects& fx, const char* why, int err) {
    return refuse(fx, why, err, -1);
}

void* refuse_map(const model_effects& fx, const char* why, int err) {
    return refuse(fx, why, err, MAP_FAILED);
}

// The accessors could not tell the mapping's addresses: it is given back.
void* unmap_refused(const model_effects& fx, void* p, size_t length) {
    ::munmap(p, length);
    // errno is set after the munmap, so the caller sees ENOMEM whatever that call left there.
    return refuse_map(fx, "mmap: the window table is full", ENOMEM);
}

// PROT_NONE makes a stray pointer access fault instead of quietly reading memory that no model
// sees.
void* map_regs() {
    return ::mmap(nullptr, HW_REGS_SPAN, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                  0);
}

void* map_axi() {
    return ::mmap(nullptr, AXI_SPAN, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
}

}  // namespace

// Only the fields are replaced. A window or descriptor still held has to go through memdev_release
// first, or its handle is lost.
void memdev_reset(virtual_memdev& m, const board_faults& faults) {
    m = virtual_memdev{};
    m.faults = faults;
}

// Ignores the munmap fault, and clears each field once released, so a second call finds nothing to
// do.
void memdev_release(virtual_memdev& m) {
    if (m.regs) {
        // Leaves the table before the addresses are freed, since a later mapping could be given
        // the same ones.
        hw_window_remove(m.regs);
        ::munmap(m.regs, HW_REGS_SPAN);
        m.regs = nullptr;
    }
    if (m.axi) {
        hw_window_remove(m.axi);
        ::munmap(m.axi, AXI_SPAN);
        m.axi = nullptr;
    }
    if (m.fd >= 0) {
        ::close(m.fd);
        m.fd = -1;
    }
}

int memdev_open(virtual_memdev& m, const char* path, int flags, const model_effects& fx) {
    if (m.faults.open) return refuse(fx, "open: fault=open", EACCES);
    if (path == nullptr || strcmp(path, "/dev/mem") != 0)
        return refuse(fx, "open: not /dev/mem", ENOENT);
    // Compared whole: an extra flag such as O_CLOEXEC is refused too.
    if (flags != kOpenFlags) return refuse(fx, "open: flags are not O_RDWR|O_SYNC", EINVAL);
    if (m.fd >= 0) return refuse(fx, "open: already open", EBUSY);
    // A real descriptor, so that its number is the process's own and closing
    // it behaves as closing the device would.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // errno is read as an argument, before refuse reports anything, so the failed open's own code
    // is what the caller gets.
    if (fd < 0) return refuse(fx, "open: no descriptor left", errno);
    m.fd = fd;
    return fd;
}

void* memdev_mmap(virtual_memdev& m, void* addr, size_t length, int prot, int flags, int fd,
                  off_t offset, const model_effects& fx) {
    // The first test matters while closed: m.fd is then -1 and would match a caller's fd of -1.
    if (m.fd < 0 || fd != m.fd)
        return refuse_map(fx, "mmap: not the memory device's descriptor", EBADF);
    if (addr != nullptr) return refuse_map(fx, "mmap: a placement hint", EINVAL);
    if (prot != kProt) return refuse_map(fx, "mmap: protection is not read and write", EACCES);
    if (flags != MAP_SHARED) return refuse_map(fx, "mmap: not a plain shared mapping", EINVAL);

    // Base and length must both match, so part of a window is refused at the end.
    if (uint64_t(offset) == HW_REGS_BASE && length == HW_REGS_SPAN) {
        if (m.faults.mmap) return refuse_map(fx, "mmap: fault=mmap", ENOMEM);
        if (m.regs) return refuse_map(fx, "mmap: lightweight bridge mapped twice", EINVAL);
        void* p = map_regs();
        if (p == MAP_FAILED) return refuse_map(fx, "mmap: no address space", ENOMEM);
        // m.regs is set only once the window table has taken the range; after a failure the window
        // still counts as unmapped and can be asked for again.
        if (!hw_window_add(p, HW_REGS_BASE, HW_REGS_SPAN))
            return unmap_refused(fx, p, HW_REGS_SPAN);
        m.regs = p;
        return p;
    }
    if (uint64_t(offset) == AXI_BASE && length == AXI_SPAN) {
        // Each bridge has its own fault, so one mapping can fail while the other succeeds.
        if (m.faults.axi_mmap) return refuse_map(fx, "mmap: fault=axi-mmap", ENOMEM);
        if (m.axi) return refuse_map(fx, "mmap: main bridge mapped twice", EINVAL);
        void* p = map_axi();
        if (p == MAP_FAILED) return refuse_map(fx, "mmap: no address space", ENOMEM);
        if (!hw_window_add(p, AXI_BASE, AXI_SPAN)) return unmap_refused(fx, p, AXI_SPAN);
        m.axi = p;
        return p;
    }
    return refuse_map(fx, "mmap: not one of the two bridge windows", EINVAL);
}

int memdev_munmap(virtual_memdev& m, void* addr, size_t length, const model_effects& fx) {
    // Refused before anything is touched: the window stays mapped and in the table.
    if (m.faults.munmap) return refuse(fx, "munmap: fault=munmap", EINVAL);
    // An unmapped window is held as null, so without the null test a null address would match it.
    // Only a whole window can be given back.
    if (addr != nullptr && addr == m.regs && length == HW_REGS_SPAN) {
        hw_window_remove(addr);
        ::munmap(addr, length);
        m.regs = nullptr;
        return 0;
    }
    if (addr != nullptr && addr == m.axi && length == AXI_SPAN) {
        hw_window_remove(addr);
        ::munmap(addr, length);
        m.axi = nullptr;
        return 0;
    }
    return refuse(fx, "munmap: not a mapped window", EINVAL);
}

// Windows already mapped outlive the descriptor, as with a real device, but a new mapping needs it
// opened again.
int memdev_close(virtual_memdev& m, int fd, const model_effects& fx) {
    if (m.fd < 0 || fd != m.fd)
        return refuse(fx, "close: not the memory device's descriptor", EBADF);
    ::close(fd);
    m.fd = -1;
    return 0;
}

std::span<uint8_t> memdev_axi_memory(const virtual_memdev& m) {
    if (!m.axi) return {};
    return {static_cast<uint8_t*>(m.axi), AXI_SPAN};
}

block_answer memdev_axi_read(virtual_memdev& m, unsigned word, int64_t, const model_effects&) {
    const std::span<uint8_t> mem = memdev_axi_memory(m);
    uint32_t v = 0;
    // Word 3 covers bytes 12 to 15, in host byte order. The index is not checked here, so it must
    // be below AXI_SPAN / 4.
    if (!mem.empty()) memcpy(&v, mem.data() + size_t(word) * 4, 4);
    return {v};
}

void memdev_axi_write(virtual_memdev& m, unsigned word, uint32_t value, int64_t,
                      const model_effects&) {
    const std::span<uint8_t> mem = memdev_axi_memory(m);
    // Goes to the same memory the program has mapped, so a write made here shows through its
    // pointer.
    if (!mem.empty()) memcpy(mem.data() + size_t(word) * 4, &value, 4);
}

}  // namespace sim
