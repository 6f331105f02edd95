// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Pixel repack: the decoder's packed R,G,B bytes to the frame buffer's
// B,G,R,0 pixels (the little-endian word 0x00RRGGBB).

#include <cstddef>
#include <cstdint>

// Repacks `pixels` pixels from `src` (3 bytes each) to `dst` (4 bytes each)
// with the fastest kernel this processor runs. The ranges must not overlap.
void repack_rgb24_to_bgr0(const uint8_t* src, uint8_t* dst, size_t pixels);

// The kernels, for tests and benchmarks. Each gives the same bytes as
// repack_scalar for every pixel count.
void repack_scalar(const uint8_t* src, uint8_t* dst, size_t pixels);
#if defined(__x86_64__) || defined(__i386__)
void repack_ssse3(const uint8_t* src, uint8_t* dst, size_t pixels);
void repack_avx2(const uint8_t* src, uint8_t* dst, size_t pixels);
#endif
#if defined(__ARM_NEON)
void repack_neon(const uint8_t* src, uint8_t* dst, size_t pixels);
#endif

using repack_fn = void (*)(const uint8_t*, uint8_t*, size_t);
// Name and function of the kernel repack_rgb24_to_bgr0 uses here.
struct repack_kernel {
    const char* name;
    repack_fn fn;
};
repack_kernel repack_selected();
