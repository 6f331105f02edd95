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

// The side a block belongs to, whose lock guards its model: the video
// thread's blocks, the audio side's, the memory device's.
enum class bus_side { video, audio, memory };

struct bus_block {
    reg_block regs;  // the block's name and its words
    uint32_t base;
    uint32_t span;        // bytes; a word past the registers is still the block's to report
    bool costs_bus_time;  // the lightweight bridge's blocks, not the main bridge's memory
    std::string_view other_words = "unused";  // the name of a word past regs.words
    bus_side side;                            // whose lock guards the model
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

// Holds the lock of a block's side for the length of an access.
class side_guard {
   public:
    side_guard(virtual_board& b, bus_side side) : b_(b), side_(side) {
        switch (side_) {
            case bus_side::video:
                b_.video.mu.lock();
                return;
            case bus_side::audio:
                b_.audio.mu.lock();
                return;
            case bus_side::memory:
                b_.memdev_mu.lock();
                return;
        }
    }
    ~side_guard() {
        switch (side_) {
            case bus_side::video:
                b_.video.mu.unlock();
                return;
            case bus_side::audio:
                b_.audio.mu.unlock();
                return;
            case bus_side::memory:
                b_.memdev_mu.unlock();
                return;
        }
    }
    side_guard(const side_guard&) = delete;
    side_guard& operator=(const side_guard&) = delete;

   private:
    virtual_board& b_;
    bus_side side_;
};

inline std::string_view bus_word_name(const bus_block& blk, unsigned word, bool is_write) {
    return word < blk.regs.words.size() ? reg_word_name(blk.regs.words, word, is_write)
                                        : blk.other_words;
}

}  // namespace sim
