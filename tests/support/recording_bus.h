// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A bus for unit tests: records every register access in order and answers
// reads from a script, so a test can state the exact sequence a routine must
// produce. Installing one reserves an inaccessible stand-in for the
// lightweight-bridge window, so that block pointers made with block_at()
// translate to their physical addresses.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "hw/bus.h"

struct bus_access {
    char rw;  // 'R' or 'W'
    uint32_t addr;
    uint32_t value;
    bool operator==(const bus_access&) const = default;
};
std::ostream& operator<<(std::ostream& os, const bus_access& a);

inline bus_access W(uint32_t addr, uint32_t value) {
    return {'W', addr, value};
}
inline bus_access R(uint32_t addr, uint32_t value) {
    return {'R', addr, value};
}

struct recording_bus {
    std::vector<bus_access> log;
    // Answers for reads, per physical address, used up in order.
    std::map<uint32_t, std::deque<uint32_t>> script;
    // Asked when an address has no scripted answer left; answers 0 if unset.
    std::function<uint32_t(uint32_t addr)> responder;
    // Told of every access once it is logged, scripted reads included.
    std::function<void(const bus_access&)> observer;
    int strays = 0;

    recording_bus();
    ~recording_bus();
    recording_bus(const recording_bus&) = delete;
    recording_bus& operator=(const recording_bus&) = delete;

    // Pointer that stands for physical address `phys` in the lightweight
    // bridge window.
    volatile uint32_t* block_at(uint32_t phys) const;
    // Accesses from index `from` on, for checking one routine's part.
    std::vector<bus_access> since(size_t from) const;
    std::vector<bus_access> writes() const;

   private:
    hw_bus_ops ops_{};
    void* window_ = nullptr;
};
