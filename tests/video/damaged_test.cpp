// SPDX-License-Identifier: GPL-2.0-or-later
// Streams that are damaged, empty, cut short, oversized or change size: the
// pass always ends, nothing is read or written out of bounds, and what is
// shown does not depend on what memory held before.

#include <malloc.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/video/harness.h"
#include "tests/video/reference.h"

namespace {

const std::string refusal =
    "[FRAME 0] refused a sequence of 16383x16383 pictures (larger than 1920x1152 or a frame "
    "buffer); its pictures are "
    "skipped\n";

struct broken_stream {
    const char* file;
    bool refused;      // the refusal line appears on the first pass
    size_t min_shown;  // pictures that must still be shown per pass
};

void PrintTo(const broken_stream& s, std::ostream* os) {
    *os << s.file;
}

class BrokenStream : public testing::TestWithParam<broken_stream> {};

// Every line of standard output is one this loop prints.
void expect_known_lines(const std::string& out) {
    static const std::regex line(
        "(\\[FRAME 0\\] state=STATE_SEQUENCE\\(1\\), pixels=[0-9]+\\([0-9]+x[0-9]+\\)|"
        "\\[FRAME 0\\] picture [0-9]+x[0-9]+ is not 640x480: shown top-left, cropped or padded "
        "with black|"
        "h2p rate=#MB/s|decode frame rate=#|total frame rate=#)\r");
    std::istringstream in(mask_figures(out));
    std::string l;
    while (std::getline(in, l)) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

TEST_P(BrokenStream, PassEndsAndShowsWhatItCan) {
    const broken_stream& s = GetParam();
    const decode_run run = decode_file(media(s.file), 2, false);
    ASSERT_EQ(run.selects.size() % 2, 0u) << "both passes behave the same";
    EXPECT_GE(run.selects.size() / 2, s.min_shown);
    for (size_t i = 0; i < run.selects.size(); ++i) EXPECT_LT(run.selects[i], 2u);
    expect_known_lines(run.out);
    // Both passes show pictures, so neither waits, and the minute of the
    // refusal line's gate has not passed: it is not repeated.
    EXPECT_TRUE(run.pauses.empty());
    EXPECT_EQ(run.err, s.refused ? refusal : "");
}

INSTANTIATE_TEST_SUITE_P(Streams, BrokenStream,
                         testing::Values(broken_stream{"damaged_flipped.m2v", false, 1},
                                         broken_stream{"damaged_garbage.m2v", false, 10},
                                         broken_stream{"damaged_end_mid.m2v", false, 10},
                                         broken_stream{"truncated.m2v", false, 3},
                                         broken_stream{"open_gop.m2v", false, 6},
                                         // The header of the first sequence is the bad one; the
                                         // file repeats it before its second group of pictures,
                                         // where decoding picks up again.
                                         broken_stream{"bad_sequence_header.m2v", true, 6}),
                         [](const testing::TestParamInfo<broken_stream>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(EmptyStream, IsRefusedOnceAndEndsThePassWithoutBusAccess) {
    const decode_run run = decode_file(media("empty.m2v"), 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "[FRAME 0] refused the video file: it is empty\n");
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(run.display, "");
}

TEST(TruncatedStream, ShowsThePicturesBeforeTheCutInOrder) {
    const decode_run run = decode_file(media("truncated.m2v"));
    const std::vector<picture> ref = reference_pictures(media("m2v_640x480.m2v"), false);
    ASSERT_GE(run.shown.size(), 3u);
    // Each shown picture is a reference picture, in display order, except
    // the one the cut went through (partly decoded).
    size_t next = 0, unmatched = 0;
    for (size_t i = 0; i < run.shown.size(); ++i) {
        size_t j = next;
        while (j < ref.size() && psnr(run.shown[i], ref[j], 5) < 44.0) ++j;
        if (j == ref.size()) {
            ++unmatched;
            continue;
        }
        EXPECT_GE(psnr(run.shown[i], ref[j]), 44.0) << "picture " << i;
        next = j + 1;
    }
    EXPECT_LE(unmatched, 1u);
    EXPECT_GE(next, run.shown.size() - 1);
}

TEST(EndCodeInTheMiddle, StopsDecodingUntilTheNextSequenceHeader) {
    // After an end code the decoder waits for a sequence header: the group
    // of pictures that follows the stray end code has none, so it is not
    // decoded (into buffers released at the end code) and not shown.
    const decode_run whole = decode_file(media("m2v_640x480.m2v"));
    const decode_run cut = decode_file(media("damaged_end_mid.m2v"));
    ASSERT_GT(cut.shown.size(), 0u);
    ASSERT_LT(cut.shown.size(), whole.shown.size());
    for (size_t i = 0; i < cut.shown.size(); ++i)
        EXPECT_EQ(crc32_of(cut.shown[i]), crc32_of(whole.shown[i])) << "picture " << i;
}

TEST(SizeChange, NoticeOnTheFirstPassAndPaddedPicturesAfterTheChange) {
    const decode_run run = decode_file(media("m2v_size_change.m2v"), 2);
    const int count = probe_picture_count(media("m2v_640x480.m2v")) +
                      probe_picture_count(media("m2v_320x240.m2v"));
    ASSERT_EQ(static_cast<int>(run.shown.size()), 2 * count);
    const std::string lines = "h2p rate=#MB/s\r\ndecode frame rate=#\r\ntotal frame rate=#\r\n";
    std::string first, second;
    for (int i = 0; i < 20; ++i) first += lines;
    for (int i = 20; i < count; ++i) second += lines;
    const std::string start = "[FRAME 0] state=STATE_SEQUENCE(1), pixels=307200(640x480)\r\n";
    const std::string notice =
        "[FRAME 0] picture 320x240 is not 640x480: shown top-left, cropped or padded with "
        "black\r\n";
    // Within the minute of its gate the second pass goes without the notice.
    EXPECT_EQ(mask_figures(run.out), start + first + notice + second + start + first + second);
    // Outside the 320x240 corner the pictures after the change are black,
    // although the frame buffers held a 640x480 picture before.
    for (int i = 20; i < count; ++i) {
        const picture& p = run.shown[static_cast<size_t>(i)];
        size_t lit = 0;
        for (size_t y = 0; y < 480; ++y)
            for (size_t x = (y < 240 ? 320 : 0); x < 640; ++x)
                lit += p[(y * 640 + x) * 4] | p[(y * 640 + x) * 4 + 1] | p[(y * 640 + x) * 4 + 2];
        EXPECT_EQ(lit, 0u) << "picture " << i;
    }
}

// What was in freed memory before must not reach the screen. glibc fills
// freed and newly allocated (non-calloc) memory with a pattern chosen here;
// two runs with different patterns must show the same pictures.
std::vector<uint32_t> crcs_with_heap_pattern(const std::string& file, int pattern) {
    mallopt(M_PERTURB, pattern);
    const decode_run run = decode_file(media(file));
    mallopt(M_PERTURB, 0);
    std::vector<uint32_t> crcs;
    for (const picture& p : run.shown) crcs.push_back(crc32_of(p));
    return crcs;
}

class Deterministic : public testing::TestWithParam<const char*> {};

TEST_P(Deterministic, ShownPicturesDoNotDependOnOldMemory) {
    const auto a = crcs_with_heap_pattern(GetParam(), 0x11);
    const auto b = crcs_with_heap_pattern(GetParam(), 0xEE);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Streams, Deterministic,
                         testing::Values("open_gop.m2v", "damaged_flipped.m2v",
                                         "damaged_garbage.m2v"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
