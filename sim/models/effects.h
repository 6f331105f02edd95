// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the models hand out what an access sets off. Every model access is
// given one table of hooks; the model calls a hook at the moment the effect
// happens and knows nothing of what it then does (the board logs, captures
// and paces; a test records). A hook left out does nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim {

using sample_pair = std::array<int16_t, 2>;

// A complete codec register write, as it arrived over I2C.
struct codec_write {
    uint8_t reg;
    uint16_t value;
};

// What a guest driver got wrong, as a model sees it.
enum class guest_fault {
    write_only,   // a read of a word that is only written
    read_only,    // a write to a word that is only read
    unused,       // an access to a word inside the register map that holds nothing
    outside,      // an access past the block's registers
    no_register,  // a codec register write to a number the codec does not have
};

struct guest_error {
    std::string_view block;  // the block's name ("codec" for the codec behind the I2C master)
    std::string_view word;   // the word's name where the access did not suit it, or empty
    uint32_t offset;         // byte offset in the block; for the codec, the register number
    bool is_write;
    uint32_t value;  // the value written; 0 for a read
    guest_fault fault;
};

struct model_effects {
    void* ctx = nullptr;
    void (*guest_error)(void* ctx, const sim::guest_error& e) = [](void*, const sim::guest_error&) {
    };
    // The DAC took `n` pairs from the sample FIFO at `rate`, the first at
    // `first_ns`.
    void (*dac_play)(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate,
                     int64_t first_ns) = [](void*, const sample_pair*, size_t, uint32_t, int64_t) {
    };
    // A dry spell between two pushes: `silent` sample periods passed with an
    // empty FIFO, from `start_ns` for `length_ns`; `between_passes` when the
    // feeding thread paused meanwhile (the pause before a player's pass),
    // otherwise an underrun.
    void (*dac_dry_spell)(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent,
                          uint32_t rate, bool between_passes) = [](void*, int64_t, int64_t,
                                                                   uint64_t, uint32_t, bool) {};
    // Whether the thread making the access paused since board time
    // `since_ns` (asked at the push that ends a dry spell).
    bool (*feeder_paused_since)(void* ctx, int64_t since_ns) = [](void*, int64_t) { return false; };
    void (*fifo_cleared)(void* ctx, int64_t now) = [](void*, int64_t) {};
    // A frame reader select: the first after go picks the start frame, later
    // ones show a picture.
    void (*frame_selected)(void* ctx, bool start_frame, int64_t now) = [](void*, bool, int64_t) {};
    void (*codec_written)(void* ctx, const codec_write& w,
                          int64_t now) = [](void*, const codec_write&, int64_t) {};
    // A byte on the I2C bus that nothing acknowledged: the `byte`th written
    // since the bus was reset; `address` when it named the device.
    void (*i2c_nacked)(void* ctx, uint64_t byte, bool address, int64_t now) = [](void*, uint64_t,
                                                                                 bool, int64_t) {};
    // A memory-device call refused, and why.
    void (*memdev_refused)(void* ctx, const char* why) = [](void*, const char*) {};
};

const char* guest_fault_text(guest_fault f);

}  // namespace sim
