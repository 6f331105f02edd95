#pragma once
// Which model answers which physical address, and the names of the
// registers for the trace.

#include <cstdint>
#include <string_view>

namespace sim {

enum class block_id { none, mixer, frame_reader, fifo, i2c, memory };

struct bus_target {
    block_id block = block_id::none;
    unsigned word = 0;  // register word within the block (byte offset / 4 for memory)
};

// An address that is not 4-byte aligned, or that no model answers, decodes
// to block_id::none: a bus error.
bus_target bus_decode(uint32_t phys);

// True for the register blocks behind the lightweight bridge.
bool bus_is_register_block(block_id b);

std::string_view block_name(block_id b);
// Name of a register as read or as written (some words differ).
std::string_view register_name(block_id b, unsigned word, bool is_write);

}  // namespace sim
