// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A block's register words as the guest sees them: who may read or write
// each word, and its name in the trace. A model checks every access against
// its map and reports what the guest got wrong as a guest error. The map is
// made from the rows of the block's header in hw/, which the driver's named
// words are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hw/reg_words.h"
#include "sim/models/effects.h"

namespace sim {

struct reg_word {
    reg_access access = reg_access::none;
    std::string_view name = "unused";
    std::string_view write_name = {};  // where a write names the word otherwise
};

using reg_map = std::span<const reg_word>;

// The map word by word, looked up at every access; a word no row names
// holds nothing.
template <unsigned Words, size_t N>
constexpr std::array<reg_word, Words> reg_map_of(const std::array<reg_word_row, N>& rows) {
    std::array<reg_word, Words> map{};
    for (const reg_word_row& r : rows) map[r.word] = {r.access, r.name, r.write_name};
    return map;
}

// A block's name, as the trace and the guest errors give it, and its words.
struct reg_block {
    std::string_view name;
    reg_map words;
};

inline constexpr bool access_allows(reg_access a, bool is_write) {
    return a == reg_access::read_write || a == (is_write ? reg_access::write : reg_access::read);
}

// The word's name as read or as written; words past the map are "unused".
constexpr std::string_view reg_word_name(reg_map map, unsigned word, bool is_write) {
    if (word >= map.size()) return "unused";
    const reg_word& w = map[word];
    return is_write && !w.write_name.empty() ? w.write_name : w.name;
}

// The guest error of an access that `map` does not allow; words past the
// map are outside the block.
constexpr guest_fault access_fault(reg_map map, unsigned word) {
    if (word >= map.size()) return guest_fault::outside;
    switch (map[word].access) {
        case reg_access::read:
            return guest_fault::read_only;
        case reg_access::write:
            return guest_fault::write_only;
        default:
            return guest_fault::unused;
    }
}

// Reports an access that `map` does not allow. Out of line in the callers'
// eyes: it only runs when the guest is wrong.
[[gnu::cold]] inline void report_bad_access(const model_effects& fx, const reg_block& regs,
                                            unsigned word, bool is_write, uint32_t value) {
    const guest_fault fault = access_fault(regs.words, word);
    const bool named = fault == guest_fault::read_only || fault == guest_fault::write_only;
    fx.guest_error(fx.ctx, {regs.name, named ? reg_word_name(regs.words, word, is_write) : "",
                            word * 4u, is_write, is_write ? value : 0u, fault});
}

// True when `map` allows the access; otherwise the guest error is reported.
inline bool access_ok(const model_effects& fx, const reg_block& regs, unsigned word, bool is_write,
                      uint32_t value = 0) {
    if (word < regs.words.size() && access_allows(regs.words[word].access, is_write)) [[likely]]
        return true;
    report_bad_access(fx, regs, word, is_write, value);
    return false;
}

}  // namespace sim
