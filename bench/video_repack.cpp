// Repack of one 640x480 picture, R,G,B to B,G,R,0: every kernel beside a
// memcpy of the 1228800-byte frame, with the buffers in cache as they are in
// the decode loop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "video/repack.h"

namespace {

constexpr size_t pixels = 640 * 480;

// The plain loop compiled the way that looks best on paper: gcc reports it
// vectorised at -O3 -mssse3.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((optimize("O3,tree-vectorize"), target("ssse3"))) void repack_autovec(
    const uint8_t* src, uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        dst[4 * i + 0] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 0];
        dst[4 * i + 3] = 0;
    }
}
#endif

template <typename F>
double median_us(F&& f, int rounds = 301) {
    std::vector<double> t;
    for (int i = 0; i < 20; ++i) f();  // warm caches and clocks
    for (int i = 0; i < rounds; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f();
        const auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    }
    std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
    return t[rounds / 2];
}

}  // namespace

int main() {
    std::vector<uint8_t> src(pixels * 3), dst(pixels * 4), copy_src(pixels * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);

    const double memcpy_us = median_us([&] {
        std::memcpy(dst.data(), copy_src.data(), dst.size());
        asm volatile("" ::"r"(dst.data()) : "memory");
    });
    std::printf("repack of %zu pixels, median of 301 runs (selected kernel: %s)\n", pixels,
                repack_selected().name);
    std::printf("  %-28s %8.1f us  1.00x memcpy\n", "memcpy 1228800 bytes", memcpy_us);

    struct entry {
        const char* name;
        repack_fn fn;
        bool runs;
    };
    std::vector<entry> kernels{{"scalar", repack_scalar, true}};
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    kernels.push_back(
        {"scalar, gcc -O3 -mssse3", repack_autovec, __builtin_cpu_supports("ssse3") != 0});
    kernels.push_back({"ssse3 pshufb", repack_ssse3, __builtin_cpu_supports("ssse3") != 0});
    kernels.push_back({"avx2 vpshufb", repack_avx2, __builtin_cpu_supports("avx2") != 0});
#endif
#if defined(__ARM_NEON)
    kernels.push_back({"neon vld3/vst4", repack_neon, true});
#endif
    kernels.push_back({"repack_rgb24_to_bgr0", repack_rgb24_to_bgr0, true});
    for (const entry& k : kernels) {
        if (!k.runs) continue;
        const double us = median_us([&] {
            k.fn(src.data(), dst.data(), pixels);
            asm volatile("" ::"r"(dst.data()) : "memory");
        });
        std::printf("  %-28s %8.1f us  %.2fx memcpy\n", k.name, us, us / memcpy_us);
    }
    return 0;
}
