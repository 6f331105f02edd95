// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/checksum.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {

// picture_checksum_avx2 and _avx512 are in files of their own, each
// compiled for its vector unit while the module keeps the baseline
// instruction set.

namespace {

uint64_t baseline(std::span<const uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

using checksum_fn = uint64_t (*)(std::span<const uint8_t>);

checksum_fn choose() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return
            [](std::span<const uint8_t> b) { return picture_checksum_avx512(b.data(), b.size()); };
    if (__builtin_cpu_supports("avx2"))
        return [](std::span<const uint8_t> b) { return picture_checksum_avx2(b.data(), b.size()); };
#endif
    return baseline;
}

}  // namespace

uint64_t picture_checksum(std::span<const uint8_t> bytes) {
    static const checksum_fn fn = choose();
    return fn(bytes);
}

}  // namespace sim
