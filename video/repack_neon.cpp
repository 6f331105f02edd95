// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel repack with NEON: R,G,B bytes in, B,G,R,0 bytes out.
// vld3 splits 16 pixels into R, G and B planes, vst4 interleaves them back
// as B, G, R and a zero plane; the last pixels go one at a time. The result
// is bit-identical to the plain loop.
#if defined(__ARM_NEON)

#include "video/repack.h"

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

void repack_neon(const uint8_t* src, uint8_t* dst, size_t pixels) {
    const uint8x16_t zero16 = vdupq_n_u8(0);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const uint8x16x3_t rgb = vld3q_u8(src + 3 * i);
        const uint8x16x4_t bgr0 = {{rgb.val[2], rgb.val[1], rgb.val[0], zero16}};
        vst4q_u8(dst + 4 * i, bgr0);
    }
    if (i + 8 <= pixels) {
        const uint8x8x3_t rgb = vld3_u8(src + 3 * i);
        const uint8x8x4_t bgr0 = {{rgb.val[2], rgb.val[1], rgb.val[0], vdup_n_u8(0)}};
        vst4_u8(dst + 4 * i, bgr0);
        i += 8;
    }
    for (; i < pixels; ++i) {
        dst[4 * i + 0] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 0];
        dst[4 * i + 3] = 0;
    }
}

#endif  // __ARM_NEON
