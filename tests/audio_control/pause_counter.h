// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Counts the pauses a routine takes instead of sleeping through them, noting
// how far the bus log had got at each, so a test can place pauses between
// bus accesses.

#include <cstddef>
#include <vector>

#include "hw/pause.h"
#include "tests/support/recording_bus.h"

struct pause_counter {
    struct pause {
        unsigned usec;
        size_t at;  // bus log size when the pause was taken
    };
    std::vector<pause> pauses;
    const recording_bus* bus = nullptr;

    explicit pause_counter(const recording_bus* b = nullptr) : bus(b) {
        ops_ = {[](void* ctx, unsigned usec) {
                    auto* self = static_cast<pause_counter*>(ctx);
                    self->pauses.push_back({usec, self->bus ? self->bus->log.size() : 0});
                },
                this};
        hw_install_pause(&ops_);
    }
    ~pause_counter() { hw_install_pause(nullptr); }
    pause_counter(const pause_counter&) = delete;
    pause_counter& operator=(const pause_counter&) = delete;

    size_t count() const { return pauses.size(); }
    bool all_of(unsigned usec) const {
        for (const auto& p : pauses)
            if (p.usec != usec) return false;
        return true;
    }

   private:
    hw_pause_ops ops_{};
};
