// SPDX-License-Identifier: GPL-2.0-or-later
// Allocation failures of the decode loop: which ones return, which end the
// process, and what they print.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/video/harness.h"
#include "video/alloc.h"

namespace {

// Makes the Nth allocation (counted from 1) fail, and every `period`-th
// after it.
int calls = 0;
int fail_at = 0;
int period = 1 << 30;
void* failing_calloc(size_t bytes) {
    ++calls;
    if (calls >= fail_at && (calls - fail_at) % period == 0) return nullptr;
    return std::calloc(1, bytes);
}

struct AllocFailure : testing::Test {
    void fail(int nth, int every = 1 << 30) {
        calls = 0;
        fail_at = nth;
        period = every;
        mpeg_calloc = failing_calloc;
    }
    ~AllocFailure() override { mpeg_calloc = saved; }
    void* (*saved)(size_t) = mpeg_calloc;
};

TEST_F(AllocFailure, ReturnsWhenWorkingBuffersCannotBeHad) {
    struct row {
        int nth;
        const char* message;
    };
    for (const row& r : {row{1, "[FRAME 0] failed to allocation memory for 'buffer'\r\n"},
                         row{2, "[FRAME 0] failed to allocation memory for 'pFrame_xRGB'\r\n"}}) {
        // Two passes, as the video thread would go on calling: each returns
        // at once, having read nothing and touched no register. A pass asks
        // for r.nth blocks before it gives up.
        fail(r.nth, r.nth);
        const decode_run run = decode_file(media("m2v_640x480.m2v"), 2);
        EXPECT_EQ(run.out, std::string(r.message) + r.message);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.log.empty());
        EXPECT_EQ(run.display, "");
    }
}

TEST_F(AllocFailure, APoolBufferThatCannotBeHadEndsTheProcess) {
    // Allocations 3 to 7 are the five pool buffers of the first sequence.
    for (int slot = 0; slot < 5; ++slot) {
        fail(3 + slot);
        EXPECT_EXIT(decode_file(media("m2v_640x480.m2v"), 1, false, false),
                    testing::ExitedWithCode(1),
                    "\\[FRAME 0\\] Could not allocate an output buffer 'fbuf\\[" +
                        std::to_string(slot) + "\\].buffer'.\n")
            << "slot " << slot;
    }
}

}  // namespace
