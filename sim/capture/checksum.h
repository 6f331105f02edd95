#pragma once
// The checksum of a shown picture in events.csv: XXH3, 64 bits, seed 0, over
// the frame reader's BGR0 bytes, written as "0x%016llX". A picture of 640x480
// takes about a tenth of what CRC-32 took. Kept stable: tools and tests
// compare these values across runs and builds.

#include <cstdint>
#include <span>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace sim {

inline uint64_t picture_checksum(std::span<const uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace sim
