// SPDX-License-Identifier: GPL-2.0-or-later
// The repack kernels give the same bytes as the plain loop for every pixel
// count and destination alignment, and the plain loop gives B,G,R,0; the
// frame copy gives the bytes it was handed and writes nothing else.

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "video/frame_copy.h"
#include "video/repack.h"

namespace {

struct kernel {
    const char* name;
    repack_fn fn;
    bool runs_here;
};

std::vector<kernel> kernels() {
    std::vector<kernel> out{{"dispatch", repack_rgb24_to_bgr0, true}};
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    out.push_back({"ssse3", repack_ssse3, __builtin_cpu_supports("ssse3") != 0});
    out.push_back({"avx2", repack_avx2, __builtin_cpu_supports("avx2") != 0});
#endif
#if defined(__ARM_NEON)
    out.push_back({"neon", repack_neon, true});
#endif
    return out;
}

TEST(Repack, ScalarGivesBlueGreenRedZero) {
    const uint8_t src[6] = {0x12, 0x34, 0x56, 0xFF, 0x00, 0x80};
    uint8_t dst[8];
    std::memset(dst, 0xAA, sizeof dst);
    repack_scalar(src, dst, 2);
    const uint8_t want[8] = {0x56, 0x34, 0x12, 0x00, 0x80, 0x00, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(dst, want, sizeof dst), 0);
    uint32_t word;
    std::memcpy(&word, dst, 4);
    EXPECT_EQ(word, 0x00123456u);
}

TEST(Repack, KernelsMatchScalarForEveryCount) {
    std::mt19937 rng(7);
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 70; ++n) counts.push_back(n);
    for (size_t n : {255u, 256u, 257u, 639u, 640u, 650u, 307199u, 307200u}) counts.push_back(n);
    for (const kernel& k : kernels()) {
        if (!k.runs_here) {
            std::printf("kernel %s not supported here, skipped\n", k.name);
            continue;
        }
        for (size_t n : counts) {
            // Exactly sized buffers: a kernel that reads or writes past the
            // end is caught by the sanitizer build.
            std::vector<uint8_t> src(n * 3);
            for (auto& b : src) b = static_cast<uint8_t>(rng());
            std::vector<uint8_t> want(n * 4, 0xAA), got(n * 4, 0x55);
            repack_scalar(src.data(), want.data(), n);
            k.fn(src.data(), got.data(), n);
            ASSERT_EQ(got, want) << k.name << " with " << n << " pixels";
        }
    }
}

// Every kernel from every pixel offset within a 64-byte line (the AVX2 one
// aligns its stores itself); the bytes around the destination stay as they
// were.
TEST(Repack, KernelsMatchScalarAtEveryDestinationAlignment) {
    std::mt19937 rng(11);
    for (const kernel& k : kernels()) {
        if (!k.runs_here) continue;
        for (size_t n : {1u, 15u, 16u, 17u, 40u, 1000u}) {
            std::vector<uint8_t> src(n * 3);
            for (auto& b : src) b = static_cast<uint8_t>(rng());
            for (size_t offset = 0; offset < 64; offset += 4) {
                std::vector<uint8_t> want(n * 4, 0x55), got(n * 4 + 128, 0xAA);
                repack_scalar(src.data(), want.data(), n);
                uint8_t* line = got.data() + 64 - reinterpret_cast<uintptr_t>(got.data()) % 64;
                uint8_t* dst = line + offset;
                k.fn(src.data(), dst, n);
                ASSERT_EQ(std::memcmp(dst, want.data(), n * 4), 0)
                    << k.name << " with " << n << " pixels at offset " << offset;
                EXPECT_TRUE(std::all_of(got.data(), dst, [](uint8_t b) { return b == 0xAA; }));
                EXPECT_TRUE(std::all_of(dst + n * 4, got.data() + got.size(),
                                        [](uint8_t b) { return b == 0xAA; }))
                    << k.name << " wrote past its pixels at offset " << offset;
            }
        }
    }
}

// Sizes around and between its 16 KiB pieces.
TEST(FrameCopy, CopiesEveryByteAndNothingElse) {
    std::mt19937 rng(5);
    std::vector<uint8_t> src(1228800);
    for (auto& b : src) b = static_cast<uint8_t>(rng());
    for (size_t bytes : {0u, 4u, 16380u, 16384u, 16388u, 50000u, 1228800u}) {
        std::vector<uint32_t> frame((bytes + 64) / 4, 0xA5A5A5A5u);
        auto* dst = reinterpret_cast<uint8_t*>(frame.data()) + 32;
        copy_to_frame(reinterpret_cast<uint32_t*>(dst), src.data(), bytes);
        ASSERT_EQ(std::memcmp(dst, src.data(), bytes), 0) << bytes << " bytes";
        auto* end = reinterpret_cast<uint8_t*>(frame.data() + frame.size());
        const auto untouched = [](uint8_t b) { return b == 0xA5; };
        EXPECT_TRUE(std::all_of(reinterpret_cast<uint8_t*>(frame.data()), dst, untouched));
        EXPECT_TRUE(std::all_of(dst + bytes, end, untouched)) << bytes << " bytes";
    }
}

}  // namespace
