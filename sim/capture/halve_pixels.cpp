// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/halve_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sim {

void halve_row_bgr0(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
    int x = 0;
#if defined(__SSE2__)
    // Written out: the compiler does not vectorise the plain loop (the rows
    // may overlap the output as far as it knows).
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    // Two output pixels from four of each row, summed in 16 bits.
    const auto two_of = [&](const uint8_t* pa, const uint8_t* pb) {
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(ra, zero), _mm_unpacklo_epi8(rb, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(ra, zero), _mm_unpackhi_epi8(rb, zero));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
    };
    for (; x + 4 <= n; x += 4, a += 32, b += 32, out += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(two_of(a, b), two_of(a + 16, b + 16)));
#endif
    for (; x < n; ++x, a += 8, b += 8, out += 4)
        for (int c = 0; c < 4; ++c) out[c] = uint8_t((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) >> 2);
}

}  // namespace sim
