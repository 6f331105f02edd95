// SPDX-License-Identifier: GPL-2.0-or-later
// Sequence sizes the decode loop accepts, and the timing-line arithmetic.

#include <time.h>

#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "video/mpeg.h"
#include "video/sequence_limits.h"
#include "video/timing.h"

namespace {

TEST(SequenceLimits, AcceptsUpToHighLevelThatFitsAFrameBuffer) {
    struct row {
        unsigned w, h;
        bool fits;
    };
    // The limit is more than an area test. 1920x1088 is 2088960 pixels and passes under the
    // 2097152 maximum, while 1920x1152 is 2211840 and fails. 1936x480 and 640x1168 are far below
    // that area and still fail, so width and height are each bounded too, and a zero side is
    // refused.
    for (const row& r :
         {row{640, 480, true}, row{16, 16, true}, row{720, 576, true}, row{1920, 1088, true},
          row{1920, 1152, false},  // High Level, but 8.4 MiB at 32 bits a pixel
          row{1936, 480, false}, row{640, 1168, false}, row{16384, 16384, false},
          row{0, 480, false}, row{640, 0, false}, row{4096, 4096, false}})
        EXPECT_EQ(sequence_fits(r.w, r.h), r.fits) << r.w << "x" << r.h;
    static_assert(sequence_fits(640, 480));
    static_assert(MPEG_MAX_PIXELS * 4 == 0x800000);
}

std::string fmt(const char* f, double v) {
    char s[64];
    std::snprintf(s, sizeof s, f, v);
    return s;
}

TEST(TimingLines, WorkedValues) {
    // Bytes per microsecond equal millions of bytes per second: 1228800 / 10000 = 122.88.
    EXPECT_EQ(fmt("h2p rate=%.3fMB/s", h2p_rate(1228800, 10000)), "h2p rate=122.880MB/s");
    EXPECT_EQ(fmt("decode frame rate=%.3f", frame_rate(40000)), "decode frame rate=25.000");
    EXPECT_EQ(fmt("%.3f", frame_rate(1)), "1000000.000");
    // Single precision: the quotient is that of two floats.
    EXPECT_EQ(h2p_rate(1228800, 7), static_cast<double>(1228800.0f / 7.0f));
    // This fails if the division is done in double: float gives 175542.859375, double
    // 175542.857142...
    EXPECT_NE(h2p_rate(1228800, 7), 1228800.0 / 7.0);
    // The interval goes through float: 16777217 us becomes 16777216.
    EXPECT_EQ(frame_rate(16777217), 1000000.0 / 16777216.0);
}

TEST(TimingLines, IntervalsAcrossTheCounterWrap) {
    // The arguments are end, then start, subtracted modulo 2^32: 16 ticks up to the wrap and 16
    // after it make 0x20.
    EXPECT_EQ(tick_interval(0x10, static_cast<int32_t>(0xFFFFFFF0u)), 0x20u);
    EXPECT_EQ(tick_interval(INT32_MIN, INT32_MAX), 1u);
    EXPECT_EQ(tick_interval(40000, 0), 40000u);
    EXPECT_EQ(tick_interval(5, 5), 0u);
}

uint32_t monotonic_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec) * 1000000u + static_cast<uint32_t>(t.tv_nsec / 1000);
}

TEST(TickCount, IsTheMonotonicClockInMicrosecondsModulo32Bits) {
    const uint32_t before = monotonic_us();
    const uint32_t tick = static_cast<uint32_t>(get_tick_count());
    const uint32_t after = monotonic_us();
    // Differences from before stay right when the 32-bit count wraps between readings; a plain
    // before <= tick <= after would not.
    EXPECT_LE(tick - before, after - before);
}

}  // namespace
