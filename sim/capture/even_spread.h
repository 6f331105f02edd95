// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which of a long run's items to keep, so that what is kept stays bounded
// while still spanning the whole run: every item while fewer than a bound
// are kept; at the bound every second one is let go, and from then on only
// every 2nd item is taken, then every 4th, and so on. The items kept are
// those whose number (counted from 0) is a multiple of the stride: two
// spreads over the same items with bounds A <= B keep what A keeps within
// what B keeps.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

struct even_spread {
    uint64_t offered = 0;  // items counted so far
    uint64_t stride = 1;   // only every stride-th item is taken
};

// Whether the next item will be taken: it is only worth making then.
inline bool spread_wants_next(const even_spread& s) {
    return s.offered % s.stride == 0;
}

// Counts the next item; true when it is to be taken (appended to the kept
// items, then spread_thin).
inline bool spread_take(even_spread& s) {
    const bool take = spread_wants_next(s);
    ++s.offered;
    return take;
}

// With `bound` items kept, keeps the first, third, fifth... (each handed
// to `drop` otherwise before it goes) and doubles the stride.
template <class T, class Drop>
void spread_thin(even_spread& s, size_t bound, std::vector<T>& kept, Drop&& drop) {
    if (kept.size() < bound) return;
    for (size_t i = 1; i < kept.size(); i += 2) drop(kept[i]);
    size_t n = 0;
    for (size_t i = 0; i < kept.size(); i += 2) std::swap(kept[n++], kept[i]);
    kept.resize(n);
    s.stride *= 2;
}

}  // namespace sim
