// SPDX-License-Identifier: GPL-2.0-or-later
// The picture checksum is XXH3-64 with seed 0 whichever kernel computes it:
// each vector build this processor runs gives the plain build's value, on
// sizes around XXH3's block and stripe boundaries and on whole pictures.

#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sim/capture/checksum.h"
#include "tests/support/captures.h"

namespace {

TEST(PictureChecksum, EveryKernelGivesTheReferenceValue) {
    std::mt19937 rng(3);
    std::vector<uint8_t> bytes(1228800 + 100);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    struct kernel {
        const char* name;
        uint64_t (*fn)(const void*, size_t);
        bool runs_here;
    };
    std::vector<kernel> kernels{
        {"dispatch",
         [](const void* p, size_t n) {
             return sim::picture_checksum({static_cast<const uint8_t*>(p), n});
         },
         true}};
#if defined(__x86_64__)
    __builtin_cpu_init();
    kernels.push_back({"avx2", sim::picture_checksum_avx2, __builtin_cpu_supports("avx2") != 0});
    kernels.push_back(
        {"avx512", sim::picture_checksum_avx512, __builtin_cpu_supports("avx512f") != 0});
#endif
    for (const kernel& k : kernels) {
        if (!k.runs_here) {
            std::printf("kernel %s not supported here, skipped\n", k.name);
            continue;
        }
        for (size_t n : {0u, 1u, 16u, 128u, 129u, 240u, 241u, 1023u, 1024u, 1025u, 4096u, 65537u,
                         1228800u, 1228900u}) {
            const std::span<const uint8_t> input(bytes.data(), n);
            EXPECT_EQ(k.fn(input.data(), n), xxh3_of(input)) << k.name << ", " << n;
        }
    }
}

}  // namespace
