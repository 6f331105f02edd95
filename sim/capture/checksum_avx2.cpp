// SPDX-License-Identifier: GPL-2.0-or-later
// XXH3 built for AVX2 (this file alone is compiled with -mavx2: a 640x480
// picture in 26 us here, against 61 us for the SSE2 build), chosen at
// run time by checksum.cpp. Only C headers here, so that no inline function
// compiled for AVX2 can stand in for the baseline one elsewhere.
#if defined(__x86_64__)

#include <stddef.h>
#include <stdint.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {

uint64_t picture_checksum_avx2(const void* bytes, size_t n) {
    static_assert(XXH_VECTOR == XXH_AVX2);
    return XXH3_64bits(bytes, n);
}

}  // namespace sim

#endif
