// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel repack kernels and the choice between them.
//
// The plain loop is what gcc cannot vectorise well: at -O3 -mssse3 it reports
// the loop as vectorised and then runs it several times slower than scalar,
// because every byte goes through its own shuffle and spill. The x86 kernels
// below are written with one byte shuffle per 4 pixels instead; they are
// compiled with target attributes so that the rest of the build keeps the
// baseline instruction set, and chosen once at start-up from CPUID.

#include "video/repack.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Kept out of the vectoriser's hands at every optimisation level (see above).
// One 32-bit store per pixel instead of four byte stores; the bytes in
// memory are the same, B,G,R,0, on a little-endian processor. Clang (the
// fuzz build) has no such attribute and says so; its loop pragma does the
// same.
#if defined(__clang__)
#define REPACK_NOT_VECTORISED
#define REPACK_LOOP_NOT_VECTORISED _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define REPACK_NOT_VECTORISED __attribute__((optimize("no-tree-vectorize")))
#define REPACK_LOOP_NOT_VECTORISED
#endif
REPACK_NOT_VECTORISED void repack_scalar(const uint8_t* src, uint8_t* dst, size_t pixels) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    REPACK_LOOP_NOT_VECTORISED
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t word = uint32_t{src[0]} << 16 | uint32_t{src[1]} << 8 | uint32_t{src[2]};
        std::memcpy(dst, &word, 4);
        src += 3;
        dst += 4;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Shuffle for 4 pixels (12 source bytes) into 16 destination bytes; an index
// with the top bit set gives 0, which fills the fourth byte of each pixel.
#define REPACK_SHUFFLE 2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128

__attribute__((target("ssse3"))) void repack_ssse3(const uint8_t* src, uint8_t* dst,
                                                   size_t pixels) {
    const __m128i shuffle = _mm_setr_epi8(REPACK_SHUFFLE);
    size_t i = 0;
    // 16 pixels per round: four 16-byte loads cover 48 source bytes exactly,
    // so no load reaches past the last pixel of the round.
    for (; i + 16 <= pixels; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        // Realign so that each register starts at a pixel: pixels 0-3 at a,
        // 4-7 at a+12, 8-11 at b+8 (=src+24), 12-15 at c+4 (=src+36).
        const __m128i p0 = a;
        const __m128i p1 = _mm_alignr_epi8(b, a, 12);
        const __m128i p2 = _mm_alignr_epi8(c, b, 8);
        const __m128i p3 = _mm_srli_si128(c, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(p0, shuffle));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_shuffle_epi8(p1, shuffle));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_shuffle_epi8(p2, shuffle));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 48), _mm_shuffle_epi8(p3, shuffle));
        src += 48;
        dst += 64;
    }
    repack_scalar(src, dst, pixels - i);
}

__attribute__((target("avx2"))) void repack_avx2(const uint8_t* src, uint8_t* dst, size_t pixels) {
    // A 32-byte store that straddles two cache lines costs two, and a large
    // calloc'd block starts 16 bytes past a page: the first pixels go one at
    // a time until the destination is 32-byte aligned (if it is 4-byte
    // aligned at all, as pixels are).
    const size_t head = std::min(pixels, (-reinterpret_cast<uintptr_t>(dst) & 31) / 4);
    repack_scalar(src, dst, head);
    src += head * 3;
    dst += head * 4;
    pixels -= head;
    // 16 pixels (48 bytes) per round, in two registers of 8 pixels: one
    // 32-byte load each, whose 32-bit words are moved so that each 128-bit
    // lane starts at a pixel (lane shuffles cannot cross lanes), then one
    // byte shuffle per register. The second load starts at byte 16 so that
    // no load reaches past the round's 48 bytes.
    const __m256i shuffle = _mm256_setr_epi8(REPACK_SHUFFLE, REPACK_SHUFFLE);
    const __m256i words_lo = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);  // pixels 0-3, 4-7
    const __m256i words_hi = _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 0);  // pixels 8-11, 12-15
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 16));
        const __m256i lo = _mm256_permutevar8x32_epi32(a, words_lo);
        const __m256i hi = _mm256_permutevar8x32_epi32(b, words_hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_shuffle_epi8(lo, shuffle));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), _mm256_shuffle_epi8(hi, shuffle));
        src += 48;
        dst += 64;
    }
    repack_scalar(src, dst, pixels - i);
}

#undef REPACK_SHUFFLE

namespace {
repack_kernel choose_kernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return {"avx2", repack_avx2};
    if (__builtin_cpu_supports("ssse3")) return {"ssse3", repack_ssse3};
    return {"scalar", repack_scalar};
}
}  // namespace

#else

namespace {
repack_kernel choose_kernel() {
#if defined(__ARM_NEON)
    return {"neon", repack_neon};
#else
    return {"scalar", repack_scalar};
#endif
}
}  // namespace

#endif

repack_kernel repack_selected() {
    static const repack_kernel chosen = choose_kernel();
    return chosen;
}

void repack_rgb24_to_bgr0(const uint8_t* src, uint8_t* dst, size_t pixels) {
    static const repack_fn fn = repack_selected().fn;
    fn(src, dst, pixels);
}
