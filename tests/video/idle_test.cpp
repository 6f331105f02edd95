// SPDX-License-Identifier: GPL-2.0-or-later
// Passes that show nothing: the wait after them, the lines that would repeat
// on each of them, a decoder that cannot be made; and a refused sequence
// between two accepted ones.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/video/harness.h"
#include "video/decoder.h"
#include "video/repeat_gate.h"

namespace {

const std::string refusal =
    "[FRAME 0] refused a sequence of 16383x16383 pictures (larger than 1920x1152 or a frame "
    "buffer); its pictures are skipped\n";

TEST(RepeatGate, FirstTimeThenAtMostOnceAMinute) {
    repeat_gate g;
    struct row {
        uint64_t now_us;
        bool open;
    };
    for (const row& r : {row{5, true}, row{6, false}, row{REPEAT_GATE_US + 4, false},
                         row{REPEAT_GATE_US + 5, true}, row{REPEAT_GATE_US + 6, false},
                         row{3 * REPEAT_GATE_US, true}})
        EXPECT_EQ(repeat_gate_open(g, r.now_us), r.open) << r.now_us;
}

TEST(IdlePass, AnEmptyStreamWaitsTheDefaultPicturePeriodAfterEachPass) {
    const decode_run run = decode_file(media("empty.m2v"), 3);
    EXPECT_EQ(run.pauses, (std::vector<unsigned>{MPEG_IDLE_PERIOD_US, MPEG_IDLE_PERIOD_US,
                                                 MPEG_IDLE_PERIOD_US}));
    EXPECT_EQ(run.per_pass, (std::vector<unsigned>{0, 0, 0}));
}

TEST(IdlePass, EverySequenceRefusedWaitsItsPicturePeriodAndSaysSoOnce) {
    // 25 pictures a second in the refused header: 40 ms.
    const decode_run run = decode_file(media("refused_only.m2v"), 4);
    EXPECT_EQ(run.pauses, (std::vector<unsigned>{40000, 40000, 40000, 40000}));
    EXPECT_EQ(run.display, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, refusal);
}

TEST(IdlePass, TheRefusalComesBackAfterAMinuteOfBoardTime) {
    mpeg_thread_state state;
    const decode_run first = decode_file(media("refused_only.m2v"), 1, false, true, &state);
    EXPECT_EQ(first.err, refusal);
    // As though 1498 more passes had gone by: the next pass starts one
    // picture period short of the minute, the one after at the minute.
    harness_clock_ns += int64_t{REPEAT_GATE_US - 2 * 40000} * 1000;
    const decode_run quiet = decode_file(media("refused_only.m2v"), 1, false, true, &state);
    EXPECT_EQ(quiet.err, "");
    const decode_run again = decode_file(media("refused_only.m2v"), 2, false, true, &state);
    EXPECT_EQ(again.err, refusal);
}

TEST(IdlePass, TheSizeNoticeComesBackAfterAMinuteOfBoardTime) {
    const std::string notice =
        "[FRAME 0] picture 320x240 is not 640x480: shown top-left, cropped or padded with "
        "black\r\n";
    const auto notices = [&](const decode_run& r) {
        size_t n = 0;
        for (size_t at = r.out.find(notice); at != std::string::npos;
             at = r.out.find(notice, at + 1))
            ++n;
        return n;
    };
    mpeg_thread_state state;
    EXPECT_EQ(notices(decode_file(media("m2v_320x240.m2v"), 3, false, true, &state)), 1u);
    harness_clock_ns += int64_t{REPEAT_GATE_US - 1} * 1000;
    EXPECT_EQ(notices(decode_file(media("m2v_320x240.m2v"), 1, false, true, &state)), 0u);
    harness_clock_ns += 1000;
    EXPECT_EQ(notices(decode_file(media("m2v_320x240.m2v"), 2, false, true, &state)), 1u);
}

TEST(RefusedBetween, ThePicturesOfBothAcceptedSequencesAreShown) {
    // 320x240 (accepted), the same stream with an oversized header, then a
    // 640x480 stream: no end code between them.
    const decode_run run = decode_file(media("refused_between.m2v"));
    const decode_run before = decode_file(media("m2v_320x240.m2v"));
    const decode_run after = decode_file(media("m2v_lowdelay.m2v"));
    std::vector<uint32_t> want, got;
    for (const picture& p : before.shown) want.push_back(crc32_of(p));
    for (const picture& p : after.shown) want.push_back(crc32_of(p));
    for (const picture& p : run.shown) got.push_back(crc32_of(p));
    ASSERT_EQ(before.shown.size(), 12u);
    ASSERT_EQ(after.shown.size(), 10u);
    EXPECT_EQ(got, want);
    EXPECT_EQ(run.err, refusal);
}

TEST(DecoderFailureDeathTest, ADecoderThatCannotBeMadeEndsTheProcessWithALine) {
    mpeg_decoder_init = []() -> mpeg2dec_t* { return nullptr; };
    EXPECT_EXIT(decode_file(media("m2v_640x480.m2v"), 1, false, false), testing::ExitedWithCode(1),
                "^\\[FRAME 0\\] Could not allocate a decoder object.\n$");
    mpeg_decoder_init = mpeg2_init;
}

}  // namespace
