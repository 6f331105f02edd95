#include "hw/window.h"

#include <array>
#include <atomic>

namespace {

struct window {
    std::atomic<uintptr_t> base{0};
    uint32_t phys = 0;
    size_t length = 0;
};

// Windows are registered during start-up, before any second thread exists,
// and looked up on every bus access from either thread.
std::array<window, 8> windows;

}  // namespace

void hw_window_add(const volatile void* base, uint32_t phys, size_t length) {
    for (auto& w : windows) {
        if (w.base.load(std::memory_order_relaxed) == 0) {
            w.phys = phys;
            w.length = length;
            w.base.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
            return;
        }
    }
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

bool hw_phys_of(const volatile void* where, uint32_t* phys) {
    const auto p = reinterpret_cast<uintptr_t>(where);
    for (const auto& w : windows) {
        const uintptr_t base = w.base.load(std::memory_order_acquire);
        if (base != 0 && p >= base && p - base < w.length) {
            *phys = static_cast<uint32_t>(w.phys + (p - base));
            return true;
        }
    }
    return false;
}
