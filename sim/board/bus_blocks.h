// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The blocks on the bus, one row each, the way an emulator maps memory
// regions: where a block answers, the lock that guards its model, how it is
// read, written and reset, and the names of its words. A new block is its
// model and one row in bus_blocks.cpp.

#include <cstdint>
#include <string_view>

#include "sim/board/virtual_board.h"
#include "sim/models/clock.h"
#include "sim/models/reg_map.h"

namespace sim {

struct bus_block {
    reg_block regs;  // the block's name and its words
    uint32_t base;
    uint32_t span;        // bytes; a word past the registers is still the block's to report
    bool costs_bus_time;  // the lightweight bridge's blocks, not the main bridge's memory
    std::string_view other_words = "unused";  // the name of a word past regs.words
    board_lock virtual_board::*lock;          // the lock of the side that owns the model
    // Under the lock, at board time `now`. A read that finds the block busy
    // sets `wait_until` to the time it stops being so: the calling thread
    // waits for that once the lock is released.
    uint32_t (*read)(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until);
    void (*write)(virtual_board& b, unsigned word, uint32_t value, int64_t now);
    // The board time of a write, worked out before the lock where the write
    // holds the thread (a frame select waits for its picture slot); null:
    // the thread's time under the lock.
    int64_t (*write_time)(board_clock& c, thread_clock& t, unsigned word) = nullptr;
    // The model as a new board has it; null: nothing to reset.
    void (*reset)(virtual_board& b) = nullptr;
};

// The block that answers `phys`: null when none does or the address is not
// 4-byte aligned.
const bus_block* bus_find(uint32_t phys);
// Every block's model reset, each under its lock.
void bus_reset(virtual_board& b);

inline std::string_view bus_word_name(const bus_block& blk, unsigned word, bool is_write) {
    return word < blk.regs.words.size() ? reg_word_name(blk.regs.words, word, is_write)
                                        : blk.other_words;
}

}  // namespace sim
