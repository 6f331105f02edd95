// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the board is paced, and the faults a run can be given.

#include <cstdint>

namespace sim {

enum class board_pace { realtime, fast };

// Faults a run can be given, to drive every failure path of the programs.
struct board_faults {
    bool open = false;       // opening the memory device fails
    bool mmap = false;       // mapping the lightweight-bridge window fails
    bool axi_mmap = false;   // mapping the main-bridge window fails
    bool munmap = false;     // unmapping fails
    bool thread = false;     // creating a thread fails with EAGAIN
    bool i2c_busy = false;   // the I2C master's transfer bit stays set
    bool fifo_full = false;  // the sample FIFO never drains
    // The codec stops acknowledging from this byte on (1 = every byte);
    // 0 means it always acknowledges.
    uint64_t i2c_nack_from = 0;
    uint64_t i2c_nack_once = 0;  // the one byte not acknowledged; 0: none
};

}  // namespace sim
