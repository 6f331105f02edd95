// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/recording_bus.h"

#include <sys/mman.h>

#include <cstdio>
#include <iomanip>

#include <gtest/gtest.h>

#include "hw/memory_map.h"
#include "hw/window.h"

// Bus callbacks receive the recording_bus as their context, answer reads from its script or
// responder, and append to one log in call order. The constructor reserves address space, enters
// it in the window table and then installs the callbacks; the destructor goes the other way round.
// Streaming an access gives googletest readable text when a comparison of logs fails.
std::ostream& operator<<(std::ostream& os, const bus_access& a) {
    return os << a.rw << " 0x" << std::hex << std::setw(8) << std::setfill('0') << a.addr << " = 0x"
              << a.value << std::dec;
}

namespace {

uint32_t bus_read(void* ctx, uint32_t phys) {
    auto* bus = static_cast<recording_bus*>(ctx);
    uint32_t value = 0;
    auto it = bus->script.find(phys);
    // A used-up queue stays in the map, and front() on it would be undefined. Scripted {5, 7},
    // three reads give 5, 7, then the responder's answer or 0.
    if (it != bus->script.end() && !it->second.empty()) {
        value = it->second.front();
        it->second.pop_front();
    } else if (bus->responder) {
        value = bus->responder(phys);
    }
    bus->log.push_back({'R', phys, value});
    // The reference points into the log, so it holds only until another access is appended.
    if (bus->observer) bus->observer(bus->log.back());
    return value;
}

void bus_write(void* ctx, uint32_t phys, uint32_t value) {
    auto* bus = static_cast<recording_bus*>(ctx);
    bus->log.push_back({'W', phys, value});
    if (bus->observer) bus->observer(bus->log.back());
}

void bus_stray(void* ctx, const volatile void* where, bool is_write, uint32_t) {
    static_cast<recording_bus*>(ctx)->strays++;
    ADD_FAILURE() << (is_write ? "write" : "read")
                  << " through a pointer outside every window: " << const_cast<const void*>(where);
}

}  // namespace

recording_bus::recording_bus() {
    // PROT_NONE because the range only lends addresses: a direct dereference faults instead of
    // quietly reading zeros.
    window_ =
        mmap(nullptr, HW_REGS_SPAN, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (window_ == MAP_FAILED) {
        window_ = nullptr;
        ADD_FAILURE() << "cannot reserve the stand-in window";
        return;
    }
    if (!hw_window_add(window_, HW_REGS_BASE, HW_REGS_SPAN))
        ADD_FAILURE() << "the window table is full";
    ops_ = {bus_read, bus_write, bus_stray, this};
    hw_install_bus(&ops_);
}

recording_bus::~recording_bus() {
    // The callbacks use this object, so they go before the window does.
    hw_install_bus(nullptr);
    if (window_) {
        hw_window_remove(window_);
        munmap(window_, HW_REGS_SPAN);
    }
}

volatile uint32_t* recording_bus::block_at(uint32_t phys) const {
    return reinterpret_cast<volatile uint32_t*>(static_cast<char*>(window_) +
                                                (phys - HW_REGS_BASE));
}

std::vector<bus_access> recording_bus::since(size_t from) const {
    // Also covers a `from` past the end, where the iterator arithmetic would be undefined.
    if (from >= log.size()) return {};
    return {log.begin() + static_cast<long>(from), log.end()};
}

std::vector<bus_access> recording_bus::writes() const {
    std::vector<bus_access> out;
    for (const auto& a : log)
        if (a.rw == 'W') out.push_back(a);
    return out;
}
