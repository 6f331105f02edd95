// SPDX-License-Identifier: GPL-2.0-or-later
// The refill callback on its own, against decoders that consume all, part or
// nothing of what they are handed: only bytes actually read reach them, the
// end of the file comes with guard bytes once, and no input can make the
// run go on without progress.

#include <unistd.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/mp3f.h"
#include "common/file_handle.h"
#include "tests/audio_play/play_rig.h"

namespace {

using bytes = std::vector<unsigned char>;

struct handed {
    bytes data;
};

// Calls input until it stops (or `limit` calls), letting `consume` decide
// after each buffer how many of its bytes the decoder used.
std::vector<handed> feed(const std::string& path, const std::function<size_t(size_t len)>& consume,
                         size_t limit, const std::function<void()>& after_preread = {}) {
    unique_file fp = open_file(path.c_str(), "r");
    EXPECT_TRUE(fp);
    auto b = std::make_unique<mp3fbuff>();
    mp3_preread(b.get(), fp.get());
    if (after_preread) after_preread();

    struct mad_stream stream;
    mad_stream_init(&stream);
    std::vector<handed> out;
    while (out.size() < limit && input(b.get(), &stream) == MAD_FLOW_CONTINUE) {
        const size_t len = static_cast<size_t>(stream.bufend - stream.buffer);
        out.push_back({bytes(stream.buffer, stream.bufend)});
        stream.next_frame = stream.buffer + consume(len);
    }
    mad_stream_finish(&stream);
    return out;
}

bytes random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    bytes out(n);
    for (auto& c : out) c = static_cast<unsigned char>(gen());
    return out;
}

bytes guard() {
    return bytes(MAD_BUFFER_GUARD, 0);
}

// Every buffer except the last is `file` from where the previous one's
// unconsumed bytes began; the last adds the guard; input then stops.
void expect_continuous(const std::vector<handed>& calls, const bytes& file, size_t start,
                       size_t keep_last) {
    ASSERT_FALSE(calls.empty());
    size_t at = start;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        bytes want(
            file.begin() + static_cast<long>(at),
            file.begin() + static_cast<long>(std::min(file.size(), at + calls[i].data.size())));
        if (i + 1 == calls.size()) {
            const bytes g = guard();
            want.insert(want.end(), g.begin(), g.end());
            EXPECT_EQ(at + calls[i].data.size() - MAD_BUFFER_GUARD, file.size())
                << "the last buffer ends the file";
        }
        ASSERT_EQ(calls[i].data, want);
        at += calls[i].data.size() - keep_last;
    }
}

TEST(Mp3Input, HandsEachByteOnceAndTheGuardAtTheEnd) {
    for (size_t n : {size_t(0), size_t(1), size_t(500), size_t(1024), size_t(1025), size_t(5000)}) {
        SCOPED_TRACE(n);
        const bytes file = random_bytes(n, 7);
        const auto calls = feed(
            temp_file("all.bin", file), [](size_t len) { return len; }, 100);
        expect_continuous(calls, file, 0, 0);
        EXPECT_EQ(calls.size(), n <= 1024 ? 1u : (n + 1023) / 1024) << "one refill per 1024 bytes";
        for (const auto& c : calls) EXPECT_LE(c.data.size(), kMp3Refill + MAD_BUFFER_GUARD);
    }
}

TEST(Mp3Input, KeepsTheUnfinishedFrameAndTopsUpTo1024) {
    const bytes file = random_bytes(10000, 8);
    const auto calls = feed(
        temp_file("part.bin", file), [](size_t len) { return len - 300; }, 100);
    expect_continuous(calls, file, 0, 300);
    for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].data.size(), kMp3Refill);
}

TEST(Mp3Input, GrowsForAFrameThatDoesNotFitThenSkipsBytes) {
    // A decoder that never takes anything: the buffer doubles to its bound,
    // then each call drops one byte, so the run ends after about one call
    // per byte of the file.
    const size_t n = 9000;
    const bytes file = random_bytes(n, 9);
    const auto calls = feed(
        temp_file("stall.bin", file), [](size_t) { return 0; }, 3 * n);
    ASSERT_LT(calls.size(), 3 * n) << "input never stopped";
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].data.size(), 1024u);
    EXPECT_EQ(calls[1].data.size(), 2048u);
    EXPECT_EQ(calls[2].data.size(), kMp3MaxBuffer);
    size_t start = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        const bool last = i + 1 == calls.size();
        if (i >= 3) ++start;  // one byte dropped
        const size_t len = calls[i].data.size() - (last ? MAD_BUFFER_GUARD : 0);
        ASSERT_LE(calls[i].data.size(), kMp3MaxBuffer + MAD_BUFFER_GUARD);
        ASSERT_EQ(bytes(calls[i].data.begin(), calls[i].data.begin() + static_cast<long>(len)),
                  bytes(file.begin() + static_cast<long>(start),
                        file.begin() + static_cast<long>(start + len)));
        if (!last) {
            EXPECT_EQ(calls[i].data.size(),
                      std::min<size_t>(kMp3MaxBuffer, 1024u << std::min<size_t>(i, 2)));
        }
    }
    EXPECT_EQ(start + calls.back().data.size() - MAD_BUFFER_GUARD, n);
}

TEST(Mp3Input, StartsAfterTheId3v2Tag) {
    bytes file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x10, 0x00};  // 2048 bytes of tag
    const bytes tag = random_bytes(2048, 10), audio = random_bytes(3000, 11);
    file.insert(file.end(), tag.begin(), tag.end());
    file.insert(file.end(), audio.begin(), audio.end());
    const auto calls = feed(
        temp_file("tag.bin", file), [](size_t len) { return len; }, 100);
    expect_continuous(calls, file, 10 + 2048, 0);

    // A tag that claims more than the file holds leaves only the guard.
    const bytes big = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0xFB, 0x90, 0x64};
    const auto none = feed(
        temp_file("bigtag.bin", big), [](size_t len) { return len; }, 100);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].data, guard());
}

TEST(Mp3Input, AFileThatShrinksEndsTheRun) {
    const bytes file = random_bytes(8000, 12);
    const std::string path = temp_file("shrink.bin", file);
    // Cut past what stdio has already buffered from the pre-read.
    const auto calls = feed(
        path, [](size_t len) { return len; }, 100,
        [&] { ASSERT_EQ(truncate(path.c_str(), 6000), 0); });
    bytes cut(file.begin(), file.begin() + 6000);
    expect_continuous(calls, cut, 0, 0);
}

}  // namespace
