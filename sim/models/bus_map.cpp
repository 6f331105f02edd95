// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/bus_map.h"

#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/mixer_regs.h"
#include "sim/models/sample_fifo.h"

namespace sim {

namespace {

// Turns a block and a word number, as bus_decode gives them, into names for the trace.
// register_name picks the block's own helper, and each helper maps a word to its register or to
// "unused", so a word past the registers still gets a name instead of failing. The views point at
// string literals, so they stay valid for the whole run, and no state is kept between calls.
std::string_view mixer_register(unsigned word) {
    switch (word) {
        case MIX_CONTROL:
            return "control";
        case MIX_LAYER1_X:
            return "layer1_x";
        case MIX_LAYER1_Y:
            return "layer1_y";
        case MIX_LAYER1_ENABLE:
            return "layer1_enable";
        case MIX_LAYER2_X:
            return "layer2_x";
        case MIX_LAYER2_Y:
            return "layer2_y";
        case MIX_LAYER2_ENABLE:
            return "layer2_enable";
        default:
            return "unused";
    }
}

// Two single registers, then two groups of seven words laid out alike, one for each frame.
std::string_view frame_register(unsigned word) {
    // The columns follow the order of the words in a group, as the offset from the group's first
    // word is the index: FR_FRAME0 + 4 gives "frame0_width".
    static constexpr std::string_view kGroup[2][7] = {
        {"frame0_base", "frame0_words", "frame0_cycles", "frame0_unused", "frame0_width",
         "frame0_height", "frame0_interlace"},
        {"frame1_base", "frame1_words", "frame1_cycles", "frame1_unused", "frame1_width",
         "frame1_height", "frame1_interlace"}};
    switch (word) {
        case FR_CONTROL:
            return "control";
        case FR_ACTIVE_FRAME:
            return "active_frame";
        default:
            // The lower bound is tested first, so the unsigned subtraction cannot wrap and the
            // index stays within 0 to 6.
            if (word >= FR_FRAME0 && word < FR_FRAME0 + 7) return kGroup[0][word - FR_FRAME0];
            if (word >= FR_FRAME1 && word < FR_FRAME1 + 7) return kGroup[1][word - FR_FRAME1];
            return "unused";
    }
}

std::string_view fifo_register(unsigned word) {
    switch (word) {
        case FIFO_LEFT:
            return "left";
        case FIFO_RIGHT:
            return "right";
        case FIFO_LEVEL:
            return "level";
        case FIFO_DEPTH:
            return "depth";
        case FIFO_CLEAR:
            return "clear";
        case FIFO_STATUS:
            return "status";
        default:
            return "unused";
    }
}

// Two words hold a different register for each direction, so the name depends on whether the
// access was a write: I2C_CMD_SR is "command" when written and "status" when read.
std::string_view i2c_register(unsigned word, bool is_write) {
    switch (word) {
        case I2C_PRESCALE_LO:
            return "prescale_lo";
        case I2C_PRESCALE_HI:
            return "prescale_hi";
        case I2C_CONTROL:
            return "control";
        case I2C_TXRX:
            return is_write ? "transmit" : "receive";
        case I2C_CMD_SR:
            return is_write ? "command" : "status";
        default:
            return "unused";
    }
}

}  // namespace

// Memory, the codec and none give false. A new register block must be added here by hand, as this
// does not look at kBlocks.
bool bus_is_register_block(block_id b) {
    return b == block_id::mixer || b == block_id::frame_reader || b == block_id::fifo ||
           b == block_id::i2c;
}

// The codec has a name here although bus_decode never yields it.
std::string_view block_name(block_id b) {
    switch (b) {
        case block_id::mixer:
            return "mixer";
        case block_id::frame_reader:
            return "frame_reader";
        case block_id::fifo:
            return "fifo";
        case block_id::i2c:
            return "i2c";
        case block_id::memory:
            return "memory";
        case block_id::codec:
            return "codec";
        default:
            return "none";
    }
}

// The direction matters only for i2c. Every memory word is plainly "word", and a block without
// named registers, the codec among them, gives "none".
std::string_view register_name(block_id b, unsigned word, bool is_write) {
    switch (b) {
        case block_id::mixer:
            return mixer_register(word);
        case block_id::frame_reader:
            return frame_register(word);
        case block_id::fifo:
            return fifo_register(word);
        case block_id::i2c:
            return i2c_register(word, is_write);
        case block_id::memory:
            return "word";
        default:
            return "none";
    }
}

}  // namespace sim
