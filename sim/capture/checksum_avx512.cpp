// SPDX-License-Identifier: GPL-2.0-or-later
// XXH3 built for AVX-512 (this file alone is compiled with -mavx512f: a
// 640x480 picture in about four fifths of the AVX2 build's time here),
// chosen at run time by checksum.cpp. Only C headers, as in
// checksum_avx2.cpp.
#if defined(__x86_64__)

#include <stddef.h>
#include <stdint.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {

uint64_t picture_checksum_avx512(const void* bytes, size_t n) {
    static_assert(XXH_VECTOR == XXH_AVX512);
    return XXH3_64bits(bytes, n);
}

}  // namespace sim

#endif
