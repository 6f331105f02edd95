// SPDX-License-Identifier: GPL-2.0-or-later
// The five-slot picture-buffer pool.

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "video/mpeg.h"

namespace {

// Each test gets a fresh zeroed pool, and the destructor releases whatever buffers the test left
// in it, also after a failed assertion.
struct Pool : testing::Test {
    mpeg_frame_buffer fbuf[MPEG_POOL_SLOTS] = {};
    ~Pool() override { free_fbuf(fbuf); }
};

TEST_F(Pool, TakesTheLowestFreeSlot) {
    for (int i = 0; i < MPEG_POOL_SLOTS; ++i) {
        EXPECT_EQ(get_fbuf(fbuf), &fbuf[i]);
        EXPECT_TRUE(fbuf[i].used);
    }
    fbuf[2].used = false;
    EXPECT_EQ(get_fbuf(fbuf), &fbuf[2]);
    fbuf[4].used = false;
    fbuf[1].used = false;
    // Slot 4 was freed before slot 1, yet 1 comes back first: the search goes by index, not by
    // order of release.
    EXPECT_EQ(get_fbuf(fbuf), &fbuf[1]);
    EXPECT_EQ(get_fbuf(fbuf), &fbuf[4]);
}

TEST_F(Pool, ASixthTakeEndsTheProcess) {
    for (int i = 0; i < MPEG_POOL_SLOTS; ++i) get_fbuf(fbuf);
    // The death test makes the call in a child process, so the exit doesn't end the test run.
    EXPECT_EXIT(get_fbuf(fbuf), testing::ExitedWithCode(1), "^Could not find a free fbuf.\n$");
}

TEST_F(Pool, ReleaseFreesBuffersAndLeavesFlags) {
    // Slot 0 holds a buffer without being flagged and slot 3 holds one while flagged, so release
    // must go by the pointers, not by used.
    fbuf[0].buf[0] = static_cast<uint8_t*>(std::malloc(16));
    fbuf[3].buf[0] = static_cast<uint8_t*>(std::malloc(16));
    fbuf[3].used = true;
    free_fbuf(fbuf);
    for (const auto& slot : fbuf) {
        EXPECT_EQ(slot.buf[0], nullptr);
        EXPECT_EQ(slot.buf[1], nullptr);
        EXPECT_EQ(slot.buf[2], nullptr);
    }
    EXPECT_TRUE(fbuf[3].used);
    EXPECT_FALSE(fbuf[0].used);
    // A second release finds only null pointers (the sanitizer build would
    // report a double free otherwise).
    free_fbuf(fbuf);
    // A slot still flagged as lent is skipped.
    for (int expect : {0, 1, 2, 4}) EXPECT_EQ(get_fbuf(fbuf), &fbuf[expect]);
}

TEST_F(Pool, ReleaseOfAZeroPoolChangesNothing) {
    mpeg_frame_buffer before[MPEG_POOL_SLOTS] = {};
    free_fbuf(fbuf);
    EXPECT_EQ(std::memcmp(fbuf, before, sizeof fbuf), 0);
}

}  // namespace
