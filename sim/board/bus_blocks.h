// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The blocks on the bus, one row each, the way an emulator maps memory
// regions: where a block answers, the lock that guards its model, the
// model's ops (sim/models/block_ops.h), and the names of its words. A new
// block is its model with its ops, one row in bus_blocks.cpp, and its reset
// in bus_reset.

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/board/virtual_board.h"
#include "sim/models/block_ops.h"
#include "sim/models/clock.h"
#include "sim/models/reg_map.h"

namespace sim {

// What a read answers, and for a block found busy the board time at which
// it stops being so: the model's own answer (block_ops.h). In registers,
// not memory: every read returns one.
using bus_answer = block_answer;

struct bus_block {
    reg_block regs;  // the block's name and its words
    uint32_t base;
    uint32_t span;        // bytes; a word past the registers is still the block's to report
    bool costs_bus_time;  // the lightweight bridge's blocks, not the main bridge's memory
    std::string_view other_words = "unused";  // the name of a word past regs.words
    board_lock virtual_board::*lock;          // the lock of the side that owns the model
    // The model's ops, under the lock, at board time `now`.
    bus_answer (*read)(virtual_board& b, unsigned word, int64_t now);
    void (*write)(virtual_board& b, unsigned word, uint32_t value, int64_t now);
    // The board time of a write, worked out before the lock where the write
    // holds the thread (a frame select waits for its picture slot); null:
    // the thread's time under the lock.
    int64_t (*write_time)(board_clock& c, thread_clock& t, unsigned word) = nullptr;
};

// Every block, the FIFO first: it takes most accesses.
inline constexpr size_t BUS_BLOCKS = 5;
extern const std::array<bus_block, BUS_BLOCKS> bus_table;

// The block that answers `phys`: null when none does or the address is not
// 4-byte aligned. Inline: every access looks.
inline const bus_block* bus_find(uint32_t phys) {
    if (phys & 3) return nullptr;
    for (const bus_block& blk : bus_table)
        if (phys - blk.base < blk.span) return &blk;
    return nullptr;
}
// Every block's model as a new board has it, each under its lock.
void bus_reset(virtual_board& b);

inline std::string_view bus_word_name(const bus_block& blk, unsigned word, bool is_write) {
    return word < blk.regs.words.size() ? reg_word_name(blk.regs.words, word, is_write)
                                        : blk.other_words;
}

}  // namespace sim
