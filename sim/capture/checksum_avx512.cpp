// SPDX-License-Identifier: GPL-2.0-or-later
// XXH3 built for AVX-512 (this file alone is compiled with -mavx512f: a
// 640x480 picture in about four fifths of the AVX2 build's time here),
// chosen at run time by checksum.cpp. Only C headers, as in
// checksum_avx2.cpp.
#if defined(__x86_64__)

#include <stddef.h>
#include <stdint.h>

// GCC 12's AVX-512 intrinsics start a vector from an undefined value
// (`__m512i __Y = __Y;`, meant to be left as it is) and then warn, once the
// intrinsic is inlined, that __Y is used uninitialized. The warnings are
// about the compiler's own header, not this code or xxhash's, and would fire
// on every build (clang, in the fuzz build, neither warns nor knows the
// second name).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {

uint64_t picture_checksum_avx512(const void* bytes, size_t n) {
    static_assert(XXH_VECTOR == XXH_AVX512);
    return XXH3_64bits(bytes, n);
}

}  // namespace sim

#pragma GCC diagnostic pop

#endif
