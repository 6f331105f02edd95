// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/window.h"

#include <array>
#include <atomic>

#include "hw/bus.h"

namespace {

struct window {
    std::atomic<uintptr_t> base{0};
    uint32_t phys = 0;
    size_t length = 0;
};

// Windows are registered during start-up, before any second thread exists,
// and looked up on every bus access from either thread.
std::array<window, HW_WINDOWS> windows;

}  // namespace

bool hw_window_add(const volatile void* base, uint32_t phys, size_t length) {
    for (auto& w : windows) {
        if (w.base.load(std::memory_order_relaxed) == 0) {
            w.phys = phys;
            w.length = length;
            w.base.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
            return true;
        }
    }
    return false;
}

void hw_window_remove(const volatile void* base) {
    for (auto& w : windows) {
        if (w.base.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(base)) {
            w.base.store(0, std::memory_order_release);
        }
    }
}

void hw_windows_clear() {
    for (auto& w : windows) w.base.store(0, std::memory_order_release);
}

namespace {

// The window the calling thread's last access fell in: a thread keeps to
// one or two blocks, so it is nearly always the one asked for next. Windows
// are distinct live mappings and never overlap, so any hit is the hit.
// A pointer, not an index: one instruction less on every access.
thread_local constinit const window* last_hit = &windows[0];

bool in_window(const window& w, uintptr_t p, uint32_t* phys) {
    const uintptr_t base = w.base.load(std::memory_order_acquire);
    if (base != 0 && p >= base && p - base < w.length) {
        *phys = static_cast<uint32_t>(w.phys + (p - base));
        return true;
    }
    return false;
}

[[gnu::always_inline]] inline bool lookup(const volatile void* where, uint32_t* phys) {
    const auto p = reinterpret_cast<uintptr_t>(where);
    if (in_window(*last_hit, p, phys)) return true;
    for (const window& w : windows) {
        if (in_window(w, p, phys)) {
            last_hit = &w;
            return true;
        }
    }
    return false;
}

}  // namespace

bool hw_phys_of(const volatile void* where, uint32_t* phys) {
    return lookup(where, phys);
}

// The bus's entry points for the accessors (declared in hw/bus.h) live here,
// beside the window table, so that the lookup is worked out in line.

uint32_t hw_bus_read(const volatile uint32_t* where) {
    const hw_bus_ops* bus = hw_bus;
    uint32_t phys = 0;
    if (!lookup(where, &phys)) {
        bus->stray(bus->ctx, where, false, 0);
        return 0;
    }
    return bus->read(bus->ctx, phys);
}

void hw_bus_write(volatile uint32_t* where, uint32_t value) {
    const hw_bus_ops* bus = hw_bus;
    uint32_t phys = 0;
    if (!lookup(where, &phys)) {
        bus->stray(bus->ctx, where, true, value);
        return;
    }
    bus->write(bus->ctx, phys, value);
}
