// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/mixer_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace sim {

namespace {

// One row of a rectangle, clipped to the picture.
void fill_row(uint8_t* row, int y, int x0, int y0, int x1, int y1, const uint8_t* c) {
    if (y < y0 || y >= y1) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, MIX_OUT_WIDTH);
    for (int x = x0; x < x1; ++x) {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
}

// Layer 1 has no input: an outline shows where it is placed.
void placeholder_row(uint8_t* row, int y, int x, int top) {
    const int w = MIX_PLACEHOLDER_WIDTH, h = MIX_PLACEHOLDER_HEIGHT;
    fill_row(row, y, x, top, x + w, top + PLACEHOLDER_OUTLINE, PLACEHOLDER_RGB);
    fill_row(row, y, x, top + h - PLACEHOLDER_OUTLINE, x + w, top + h, PLACEHOLDER_RGB);
    fill_row(row, y, x, top, x + PLACEHOLDER_OUTLINE, top + h, PLACEHOLDER_RGB);
    fill_row(row, y, x + w - PLACEHOLDER_OUTLINE, top, x + w, top + h, PLACEHOLDER_RGB);
}

// Pixels [c0, c1) of a BGR0 row as RGB, the plain way.
void bgr0_to_rgb(const uint8_t* src, uint8_t* out, int c0, int c1) {
    int col = c0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels a step as 32-bit words: a pixel's word is B | G << 8 |
        // R << 16, its bytes R, G, B are that word byte-swapped.
        for (; col + 4 <= c1; col += 4) {
            uint32_t v[4];
            memcpy(v, src + size_t(col) * 4, 16);
            for (uint32_t& p : v) p = __builtin_bswap32(p) >> 8;
            const uint32_t words[3] = {v[0] | v[1] << 24, v[1] >> 8 | v[2] << 16,
                                       v[2] >> 16 | v[3] << 8};
            memcpy(out + size_t(col) * 3, words, 12);
        }
    }
    for (; col < c1; ++col) {
        uint8_t* p = out + size_t(col) * 3;
        p[0] = src[col * 4 + 2];
        p[1] = src[col * 4 + 1];
        p[2] = src[col * 4 + 0];
    }
}

#if defined(__x86_64__)
// Four pixels a byte shuffle: 16 bytes stored of which 12 are the pixels'
// (the other four are written over by the next step, or left to the plain
// loop, so nothing past pixel c1 is touched).
__attribute__((target("ssse3"))) void bgr0_to_rgb_ssse3(const uint8_t* src, uint8_t* out, int c0,
                                                        int c1) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int col = c0;
    for (; col + 6 <= c1; col += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(col) * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(col) * 3),
                         _mm_shuffle_epi8(v, order));
    }
    bgr0_to_rgb(src, out, col, c1);
}
#elif defined(__ARM_NEON)
// Sixteen pixels a step: loaded as four planes, stored as three.
void bgr0_to_rgb_neon(const uint8_t* src, uint8_t* out, int c0, int c1) {
    int col = c0;
    for (; col + 16 <= c1; col += 16) {
        const uint8x16x4_t bgr0 = vld4q_u8(src + size_t(col) * 4);
        const uint8x16x3_t rgb = {{bgr0.val[2], bgr0.val[1], bgr0.val[0]}};
        vst3q_u8(out + size_t(col) * 3, rgb);
    }
    bgr0_to_rgb(src, out, col, c1);
}
#endif

using convert_fn = void (*)(const uint8_t*, uint8_t*, int, int);

convert_fn choose_convert() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3")) return bgr0_to_rgb_ssse3;
#elif defined(__ARM_NEON)
    return bgr0_to_rgb_neon;
#endif
    return bgr0_to_rgb;
}

// BGR0 pixels of the frame reader's output, clipped to the picture.
void layer_row(uint8_t* row, int y, int x, int top, const frame_view& f) {
    static const convert_fn convert = choose_convert();
    const int r = y - top;
    if (r < 0 || r >= f.height) return;
    const int c0 = std::max(0, -x), c1 = std::min(f.width, MIX_OUT_WIDTH - x);
    if (c0 >= c1) return;
    convert(f.pixels + size_t(r) * size_t(f.width) * 4, row + size_t(x) * 3, c0, c1);
}

}  // namespace

void mixer_compose_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row) {
    std::fill_n(row, size_t(MIX_OUT_WIDTH) * 3, uint8_t(0));
    if (!mixer_running(m)) return;
    if (mixer_layer_enabled(m, 1))
        placeholder_row(row, y, mixer_layer_x(m, 1), mixer_layer_y(m, 1));
    if (mixer_layer_enabled(m, 2) && layer2.pixels)
        layer_row(row, y, mixer_layer_x(m, 2), mixer_layer_y(m, 2), layer2);
}

void mixer_compose(const mixer& m, const frame_view& layer2, rgb_image& out) {
    out.width = MIX_OUT_WIDTH;
    out.height = MIX_OUT_HEIGHT;
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
        mixer_compose_row(m, layer2, y, out.rgb.data() + size_t(y) * size_t(out.width) * 3);
}

}  // namespace sim
