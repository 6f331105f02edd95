// SPDX-License-Identifier: GPL-2.0-or-later
// The board build carries the NEON repack, chooses it, and it gives the same
// bytes as the plain per-pixel rule and as repack_scalar for every length and
// alignment.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "video/repack.h"

TEST(Neon, BoardBuildHasNeonAndHardFloat) {
#if !defined(__ARM_NEON)
    FAIL() << "this ARM build has no NEON: the repack falls back to the plain loop"
              " (compile with -mfpu=neon)";
#endif
#if !defined(__ARM_PCS_VFP)
    FAIL() << "this ARM build does not use the hard-float calling convention";
#endif
#if !defined(__ARM_ARCH) || __ARM_ARCH < 7
    FAIL() << "this ARM build is not for ARMv7-A";
#endif
}

#if defined(__ARM_NEON)

namespace {

// R,G,B -> B,G,R,0, one pixel at a time.
void repack_reference(const uint8_t* src, uint8_t* dst, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        dst[4 * i + 0] = src[3 * i + 2];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 0];
        dst[4 * i + 3] = 0;
    }
}

std::vector<uint8_t> random_bytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Repacks `pixels` pixels from src+src_skew to dst+dst_skew and compares the
// whole destination, guard bytes included, with the reference.
void check_length(size_t pixels, size_t src_skew, size_t dst_skew, std::mt19937& rng) {
    constexpr size_t guard = 64;
    const auto src = random_bytes(src_skew + 3 * pixels, rng);
    const auto canvas = random_bytes(dst_skew + 4 * pixels + guard, rng);
    auto got = canvas;
    auto want = canvas;
    auto scalar = canvas;
    repack_neon(src.data() + src_skew, got.data() + dst_skew, pixels);
    repack_reference(src.data() + src_skew, want.data() + dst_skew, pixels);
    repack_scalar(src.data() + src_skew, scalar.data() + dst_skew, pixels);
    ASSERT_EQ(got, want) << pixels << " pixels, source skew " << src_skew << ", destination skew "
                         << dst_skew;
    ASSERT_EQ(scalar, want) << pixels << " pixels (repack_scalar)";
}

}  // namespace

TEST(Neon, PictureRepackUsesTheNeonKernel) {
    EXPECT_EQ(std::string(repack_selected().name), "neon");
    EXPECT_EQ(repack_selected().fn, &repack_neon);
}

TEST(Neon, RepackMatchesPerPixelRuleForEveryShortLength) {
    std::mt19937 rng(1);
    for (size_t n = 0; n <= 70; ++n) check_length(n, 0, 0, rng);
}

TEST(Neon, RepackMatchesPerPixelRuleOnUnalignedBuffers) {
    std::mt19937 rng(2);
    for (size_t skew = 1; skew < 8; ++skew)
        for (size_t n : {15u, 16u, 24u, 33u, 101u}) check_length(n, skew, 8 - skew, rng);
}

TEST(Neon, RepackMatchesPerPixelRuleOnWholePictures) {
    std::mt19937 rng(3);
    check_length(640 * 480, 0, 0, rng);
    check_length(640 * 480 - 1, 0, 0, rng);
    check_length(656 * 496 + 7, 0, 0, rng);
}

#endif  // __ARM_NEON
