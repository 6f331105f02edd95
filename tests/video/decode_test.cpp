// SPDX-License-Identifier: GPL-2.0-or-later
// The decode loop over clean streams: every picture shown once, in order,
// matching an independent decoder; double buffering, window steps and the
// console lines of a pass.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tests/video/harness.h"
#include "tests/video/reference.h"

namespace {

struct clean_stream {
    const char* file;
    bool interlaced;
    // The decoder's buffer size in the sequence line: macroblock-rounded.
    const char* buffer;  // "pixels(WxH)", or null for 307200(640x480)
    const char* notice;  // the size notice line, or null for 640x480
};

void PrintTo(const clean_stream& s, std::ostream* os) {
    *os << s.file;
}

class CleanStream : public testing::TestWithParam<clean_stream> {};

const std::string picture_lines = "h2p rate=#MB/s\r\ndecode frame rate=#\r\ntotal frame rate=#\r\n";

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST_P(CleanStream, ShowsEveryPictureOnceInOrderMatchingAReference) {
    const clean_stream& s = GetParam();
    const std::string path = media(s.file);
    const decode_run run = decode_file(path);
    const std::vector<picture> ref = reference_pictures(path, s.interlaced);

    ASSERT_GT(ref.size(), 1u);
    EXPECT_EQ(static_cast<int>(run.shown.size()), probe_picture_count(path));
    ASSERT_EQ(run.shown.size(), ref.size());
    for (size_t i = 0; i < run.shown.size(); ++i) {
        const double own = psnr(run.shown[i], ref[i]);
        EXPECT_GE(own, 44.0) << "picture " << i;
        // Sampled PSNR against every other reference picture: picture i must
        // match reference i better than any neighbour.
        const double own_sampled = psnr(run.shown[i], ref[i], 7);
        for (size_t j = 0; j < ref.size(); ++j) {
            if (j == i) continue;
            EXPECT_LT(psnr(run.shown[i], ref[j], 7), own_sampled - 6.0)
                << "picture " << i << " vs reference " << j;
        }
        // The fourth byte of every pixel is 0.
        bool zero = true;
        for (size_t px = 0; px < FRAME_PIXELS && zero; ++px) zero = run.shown[i][px * 4 + 3] == 0;
        EXPECT_TRUE(zero) << "picture " << i;
    }
}

TEST_P(CleanStream, AlternatesFrameBuffersAndStepsTheWindowOncePerPicture) {
    const decode_run run = decode_file(media(GetParam().file), 2, false);
    ASSERT_FALSE(run.selects.empty());
    ASSERT_EQ(run.selects.size() % 2, 0u) << "both passes show the same pictures";
    const size_t per_pass = run.selects.size() / 2;
    EXPECT_EQ(run.per_pass, (std::vector<unsigned>{unsigned(per_pass), unsigned(per_pass)}));
    // The alternation goes on across the loop point, whatever the count of
    // pictures in a pass.
    for (size_t i = 0; i < run.selects.size(); ++i)
        EXPECT_EQ(run.selects[i], i % 2) << "select " << i;
    EXPECT_TRUE(run.pauses.empty()) << "a pass that shows pictures does not wait";

    // Per picture, in this order: the window step, then the frame select.
    // The loop itself touches no register.
    std::string want;
    for (uint32_t select : run.selects) want += std::string("M") + char('0' + select);
    EXPECT_EQ(run.display, want);
    EXPECT_TRUE(run.log.empty());
}

TEST(LoopPoint, AfterAnOddPassTheNextPictureGoesToTheBufferNotOnScreen) {
    // 15 pictures a pass: were the alternation to restart, the first picture
    // of the second pass would be written into frame 0, the one on screen.
    const decode_run run = decode_file(media("m1v_640x480.m1v"), 3);
    ASSERT_EQ(run.per_pass, (std::vector<unsigned>{15, 15, 15}));
    ASSERT_EQ(run.selects.size(), 45u);
    for (size_t i = 1; i < run.selects.size(); ++i)
        EXPECT_NE(run.selects[i], run.selects[i - 1]) << "select " << i;
    // Each buffer is written only while the other one is on screen: what a
    // select shows is exactly what was written before it.
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(crc32_of(run.shown[i + 15]), crc32_of(run.shown[i])) << "picture " << i;
}

TEST(OpenGop, ASequenceStartedAgainShowsWhatTheFilesStartShows) {
    // After the end code the decoder has no reference left: the second
    // sequence's leading B-pictures are hidden like the first's, and each
    // shown picture is the one the reference decoder gives for the cut alone.
    const decode_run run = decode_file(media("open_gop_twice.m2v"));
    const std::vector<picture> ref = reference_pictures(media("open_gop.m2v"), false);
    ASSERT_GT(ref.size(), 1u);
    ASSERT_EQ(run.shown.size(), 2 * ref.size());
    for (size_t i = 0; i < run.shown.size(); ++i) {
        const size_t own = i % ref.size();
        const double best = psnr(run.shown[i], ref[own], 7);
        EXPECT_GE(psnr(run.shown[i], ref[own]), 44.0) << "picture " << i;
        for (size_t j = 0; j < ref.size(); ++j) {
            if (j == own) continue;
            EXPECT_LT(psnr(run.shown[i], ref[j], 7), best - 6.0)
                << "picture " << i << " vs reference " << j;
        }
    }
}

TEST_P(CleanStream, PrintsTheSequenceLineThenThreeLinesPerPicture) {
    const clean_stream& s = GetParam();
    const decode_run run = decode_file(media(s.file), 2, false);
    const size_t per_pass = run.selects.size() / 2;
    const std::string sequence = "[FRAME 0] state=STATE_SEQUENCE(1), pixels=" +
                                 std::string(s.buffer ? s.buffer : "307200(640x480)") + "\r\n";
    const std::string pictures = repeat(picture_lines, per_pass);
    // The size notice comes with the first pass; the second, within the
    // minute of its gate, goes without.
    EXPECT_EQ(mask_figures(run.out),
              sequence + (s.notice ? s.notice : "") + pictures + sequence + pictures);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CleanStream,
    testing::Values(clean_stream{"m2v_640x480.m2v", false, nullptr, nullptr},
                    clean_stream{"m2v_640x480_end.m2v", false, nullptr, nullptr},
                    clean_stream{"m1v_640x480.m1v", false, nullptr, nullptr},
                    clean_stream{"m2v_lowdelay.m2v", false, nullptr, nullptr},
                    clean_stream{"m2v_two_sequences.m2v", false, nullptr, nullptr},
                    // Cut at an open group of pictures: the leading B-pictures,
                    // whose forward reference is not in the file, are not shown.
                    clean_stream{"open_gop.m2v", false, nullptr, nullptr},
                    clean_stream{"m2v_interlaced.m2v", true, nullptr, nullptr},
                    clean_stream{"m2v_320x240.m2v", false, "76800(320x240)",
                                 "[FRAME 0] picture 320x240 is not 640x480: shown top-left, "
                                 "cropped or padded with black\r\n"},
                    clean_stream{"m2v_320x240_interlaced.m2v", true, "81920(320x256)",
                                 "[FRAME 0] picture 320x240 is not 640x480: shown top-left, "
                                 "cropped or padded with black\r\n"},
                    clean_stream{"m2v_720x576.m2v", false, "414720(720x576)",
                                 "[FRAME 0] picture 720x576 is not 640x480: shown top-left, "
                                 "cropped or padded with black\r\n"},
                    clean_stream{"m2v_650x490.m2v", false, "325376(656x496)",
                                 "[FRAME 0] picture 650x490 is not 640x480: shown top-left, "
                                 "cropped or padded with black\r\n"}),
    [](const testing::TestParamInfo<clean_stream>& info) {
        std::string name = info.param.file;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace
