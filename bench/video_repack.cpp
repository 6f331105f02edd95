// SPDX-License-Identifier: GPL-2.0-or-later
// Repack of one 640x480 picture, R,G,B to B,G,R,0: every kernel beside a
// memcpy of the 1228800-byte frame it writes, with the buffers in cache as
// they are in the decode loop. Google Benchmark; one iteration is one
// picture.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "video/repack.h"

namespace {

constexpr size_t pixels = 640 * 480;

struct buffers {
    std::vector<uint8_t> src = std::vector<uint8_t>(pixels * 3);
    std::vector<uint8_t> dst = std::vector<uint8_t>(pixels * 4);
    std::vector<uint8_t> copy_src = std::vector<uint8_t>(pixels * 4);
    buffers() {
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
    }
};

buffers& bufs() {
    static buffers b;
    return b;
}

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

void BM_Memcpy(benchmark::State& state) {
    buffers& b = bufs();
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.copy_src.data(), b.dst.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.dst.size()));
}
BENCHMARK(BM_Memcpy);

void run_kernel(benchmark::State& state, repack_fn fn, bool runs) {
    if (!runs) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    buffers& b = bufs();
    for (auto _ : state) {
        fn(b.src.data(), b.dst.data(), pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.dst.size()));
}

#if defined(__x86_64__) || defined(__i386__)
bool cpu_has(const char* what) {
    __builtin_cpu_init();
    if (std::strcmp(what, "ssse3") == 0) return __builtin_cpu_supports("ssse3");
    return __builtin_cpu_supports("avx2");
}
BENCHMARK_CAPTURE(run_kernel, scalar, repack_scalar, true);
BENCHMARK_CAPTURE(run_kernel, autovec_ssse3, repack_autovec, cpu_has("ssse3"));
BENCHMARK_CAPTURE(run_kernel, ssse3, repack_ssse3, cpu_has("ssse3"));
BENCHMARK_CAPTURE(run_kernel, avx2, repack_avx2, cpu_has("avx2"));
#else
BENCHMARK_CAPTURE(run_kernel, scalar, repack_scalar, true);
#endif
#if defined(__ARM_NEON)
BENCHMARK_CAPTURE(run_kernel, neon, repack_neon, true);
#endif
BENCHMARK_CAPTURE(run_kernel, selected, repack_rgb24_to_bgr0, true);

}  // namespace

BENCHMARK_MAIN();
