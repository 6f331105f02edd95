// SPDX-License-Identifier: GPL-2.0-or-later
// floatshow as a process on the virtual board, showing video files: every
// picture of every pass on screen once and in order, double buffering, the
// window's steps, the console lines, and what odd or oversized streams do.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/media.h"
#include "tests/video/reference.h"

namespace {

const std::string kShow = FLOATSHOW_PATH;
const std::string kMedia = test_media("video/");

struct frame_event {
    int frame;
    std::string crc;
    int x, y;
};

struct show_run {
    proc_result proc;
    std::string video_out;  // standard output from the video thread's first line on
    std::vector<frame_event> frames;
    int pictures_shown = -1;
    std::string capture;  // shown.bgr0
};

// Plays `file` with no audio file present (the audio side gives up at once)
// until `stop` seconds of board time.
show_run play(const std::string& file, double stop) {
    const board_run run =
        run_on_board({kShow, kMedia + file}, "frames=1,stop=" + std::to_string(stop), "", 120);
    show_run r;
    r.proc = run.proc;
    const auto play_line = r.proc.out.find("play " + kMedia + file + "...\r\n");
    if (play_line != std::string::npos)
        r.video_out = r.proc.out.substr(play_line + ("play " + kMedia + file + "...\r\n").size());

    for (const csv_row& f : events_of(run.events(), "frame"))
        r.frames.push_back(
            {std::stoi(f["frame"]), f["checksum"], std::stoi(f["x"]), std::stoi(f["y"])});
    const nlohmann::json shown = run.summary()["pictures_shown"];
    if (shown.is_number_integer()) r.pictures_shown = shown.get<int>();
    r.capture = run.file("shown.bgr0");
    return r;
}

std::string masked(const std::string& s) {
    return std::regex_replace(s, std::regex("[0-9]+\\.[0-9]{3}"), "#");
}

std::string picture_lines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "h2p rate=#MB/s\r\ndecode frame rate=#\r\ntotal frame rate=#\r\n";
    return out;
}

picture shown_picture(const show_run& r, size_t i) {
    const auto* p = reinterpret_cast<const uint8_t*>(r.capture.data()) + i * FRAME_PIXELS * 4;
    return picture(p, p + FRAME_PIXELS * 4);
}

// The run's standard output is whole passes followed by the start of one
// more (the run stops in the middle of a pass).
void expect_passes(const show_run& r, const std::string& pass, size_t at_least) {
    const std::string out = masked(r.video_out);
    size_t at = 0, passes = 0;
    while (out.compare(at, pass.size(), pass) == 0) {
        at += pass.size();
        ++passes;
    }
    EXPECT_GE(passes, at_least);
    EXPECT_EQ(pass.compare(0, out.size() - at, out, at), 0)
        << "after " << passes << " passes: " << out.substr(at);
}

TEST(VideoShow, EveryPassShowsEveryPictureInOrder) {
    const std::string file = "m2v_640x480.m2v";
    const int count = probe_picture_count(kMedia + file);
    const show_run r = play(file, 3);
    ASSERT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0);
    ASSERT_GE(static_cast<int>(r.frames.size()), 2 * count);
    EXPECT_EQ(r.pictures_shown, static_cast<int>(r.frames.size()));

    expect_passes(
        r, "[FRAME 0] state=STATE_SEQUENCE(1), pixels=307200(640x480)\r\n" + picture_lines(count),
        2);

    for (size_t i = 0; i < r.frames.size(); ++i) {
        // The frame buffers alternate for the whole run, across passes.
        EXPECT_EQ(r.frames[i].frame, static_cast<int>(i % 2)) << "picture " << i;
        // The window takes one step per picture.
        if (i > 0) {
            EXPECT_TRUE(r.frames[i].x != r.frames[i - 1].x || r.frames[i].y != r.frames[i - 1].y)
                << i;
        }
        // Every pass shows the same pictures.
        if (i >= static_cast<size_t>(count)) {
            EXPECT_EQ(r.frames[i].crc, r.frames[i - count].crc) << "picture " << i;
        }
    }

    ASSERT_EQ(r.capture.size(), r.frames.size() * FRAME_PIXELS * 4);
    const std::vector<picture> ref = reference_pictures(kMedia + file, false);
    ASSERT_EQ(static_cast<int>(ref.size()), count);
    for (int i = 0; i < count; ++i) {
        const picture p = shown_picture(r, static_cast<size_t>(i));
        EXPECT_GE(psnr(p, ref[i]), 44.0) << "picture " << i;
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            EXPECT_LT(psnr(p, ref[j], 7), psnr(p, ref[i], 7)) << "picture " << i << " vs " << j;
        }
    }
}

TEST(VideoShow, AnOddSizeIsNoticedOnceAMinuteAndShownPadded) {
    const std::string file = "m2v_320x240.m2v";
    const int count = probe_picture_count(kMedia + file);
    const show_run r = play(file, 2);
    ASSERT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0);
    // The notice comes once, in the first pass after its sequence line; the
    // passes are the same without it.
    const std::string sequence = "[FRAME 0] state=STATE_SEQUENCE(1), pixels=76800(320x240)\r\n";
    const std::string notice =
        "[FRAME 0] picture 320x240 is not 640x480: shown top-left, cropped or padded with "
        "black\r\n";
    ASSERT_EQ(r.video_out.find(notice), sequence.size()) << r.video_out;
    show_run rest = r;
    rest.video_out.erase(sequence.size(), notice.size());
    EXPECT_EQ(rest.video_out.find(notice), std::string::npos);
    expect_passes(rest, sequence + picture_lines(count), 2);
    const std::vector<picture> ref = reference_pictures(kMedia + file, false);
    ASSERT_GE(r.capture.size(), static_cast<size_t>(count) * FRAME_PIXELS * 4);
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(psnr(shown_picture(r, i), ref[i]), 44.0) << "picture " << i;
    }
}

TEST(VideoShow, AnOversizedSequenceIsRefusedOnceAndTheRestPlaysEveryPass) {
    const show_run r = play("bad_sequence_header.m2v", 2);
    ASSERT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0);
    const std::string refusal =
        "[FRAME 0] refused a sequence of 16383x16383 pictures (larger than 1920x1152 or a frame "
        "buffer); its "
        "pictures are skipped\n";
    size_t refusals = 0;
    for (size_t at = r.proc.err.find(refusal); at != std::string::npos;
         at = r.proc.err.find(refusal, at + 1))
        ++refusals;
    // Printed on the first pass; not again within a minute.
    EXPECT_EQ(refusals, 1u);
    // Pictures from the second sequence header on are shown, the same ones
    // in every pass: the first picture comes back after one pass.
    ASSERT_FALSE(r.frames.empty());
    size_t per_pass = 1;
    while (per_pass < r.frames.size() && r.frames[per_pass].crc != r.frames[0].crc) ++per_pass;
    EXPECT_GE(per_pass, 6u);
    ASSERT_LT(per_pass, r.frames.size());
    for (size_t i = per_pass; i < r.frames.size(); ++i) {
        EXPECT_EQ(r.frames[i].crc, r.frames[i - per_pass].crc) << i;
        EXPECT_EQ(r.frames[i].frame, static_cast<int>(i % 2)) << i;
    }
}

TEST(VideoShow, AStreamThatShowsNothingWaitsAPicturePeriodPerPassAndSaysSoOnce) {
    // Ten board seconds of such passes (250 of them) print their line once,
    // and the run ends at its stop.
    struct row {
        const char* file;
        const char* line;  // null: none
    };
    for (const row& c :
         {row{"refused_only.m2v", "[FRAME 0] refused a sequence of 16383x16383 pictures"},
          row{"ts_320x240.ts", "[FRAME 0] refused the video file: it is an MPEG transport stream"},
          row{"empty.m2v", "[FRAME 0] refused the video file: it is empty"},
          row{".", "[FRAME 0] refused the video file: it cannot be read (Is a directory)"}}) {
        const show_run r = play(c.file, 10);
        ASSERT_FALSE(r.proc.timed_out) << c.file;
        EXPECT_EQ(r.proc.status, 0) << c.file;
        EXPECT_EQ(r.pictures_shown, 0) << c.file;
        const std::string line = c.line ? c.line : "[FRAME 0]";
        size_t lines = 0;
        for (size_t at = r.proc.err.find(line); at != std::string::npos;
             at = r.proc.err.find(line, at + 1))
            ++lines;
        EXPECT_EQ(lines, c.line ? 1u : 0u) << c.file;
        EXPECT_EQ(r.video_out, "") << c.file;
    }
}

TEST(VideoShow, AProgramStreamPlaysItsVideo) {
    const show_run r = play("ps_mpeg2.vob", 2);
    ASSERT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0);
    EXPECT_EQ(r.proc.err.find("[FRAME"), std::string::npos) << r.proc.err;
    const std::vector<picture> ref = reference_pictures(kMedia + "m2v_320x240.m2v", false);
    ASSERT_EQ(ref.size(), 12u);
    ASSERT_GE(r.capture.size(), ref.size() * FRAME_PIXELS * 4);
    for (size_t i = 0; i < ref.size(); ++i)
        EXPECT_GE(psnr(shown_picture(r, i), ref[i]), 44.0) << "picture " << i;
}

}  // namespace
