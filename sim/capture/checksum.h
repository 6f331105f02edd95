// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The checksum of a shown picture in events.csv: XXH3, 64 bits, seed 0, over
// the frame reader's BGR0 bytes, written as "0x%016llX". Kept stable: tools
// and tests compare these values across runs and builds.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// With the widest vector unit this processor has (every XXH3 kernel gives
// the same value).
uint64_t picture_checksum(std::span<const uint8_t> bytes);

#if defined(__x86_64__)
// The kernels it chooses from, for tests: call one only where the processor
// has its vector unit.
uint64_t picture_checksum_avx2(const void* bytes, size_t n);
uint64_t picture_checksum_avx512(const void* bytes, size_t n);
#endif

}  // namespace sim
