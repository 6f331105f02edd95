// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs of floatshow and floatjuke on the virtual board: fast pacing is
// deterministic, the captures agree with each other, and every way a run
// ends leaves valid captures.

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

board_run run_floatshow(const std::string& settings) {
    return run_on_board({FLOATSHOW_PATH}, "quiet=1," + settings, demo_media_dir());
}

}  // namespace

TEST(BoardRuns, FastPaceGivesIdenticalCapturesAndAStopEndsTheRun) {
    // The MP3 (2 s) ends before the stop time: only the video thread is
    // still working when the stop comes.
    const board_run a = run_floatshow("stop=4,frames=1");
    const board_run b = run_floatshow("stop=4,frames=1");
    ASSERT_EQ(a.proc.status, 0) << a.proc.err;
    ASSERT_EQ(b.proc.status, 0) << b.proc.err;
    EXPECT_FALSE(a.proc.timed_out);
    const std::string wav_a = a.file("audio.wav");
    const std::string shown_a = a.file("shown.bgr0");
    ASSERT_GT(wav_a.size(), 44u);
    ASSERT_GT(shown_a.size(), 10 * SHOWN_FRAME_BYTES);
    EXPECT_TRUE(wav_a == b.file("audio.wav"));
    EXPECT_TRUE(shown_a == b.file("shown.bgr0"));
    EXPECT_EQ(a.file("events.csv"), b.file("events.csv"));

    const json_object summary = a.summary();
    EXPECT_EQ(summary["end"], "stop");
    EXPECT_EQ(summary["exit_status"], 0);
    EXPECT_EQ(summary["board_seconds"], 4.0);
    EXPECT_EQ(summary["pictures_shown"], shown_a.size() / SHOWN_FRAME_BYTES);
    EXPECT_EQ(summary["underruns"], 0);
    EXPECT_EQ(summary["bus_errors"], 0);
    const wav_data w = a.wav();
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bytes_per_sample, 2);
    EXPECT_EQ(summary["sample_pairs"], w.frames);
    EXPECT_GT(w.frames, 2 * 44100 - 2000);
}

TEST(BoardRuns, EachFrameSelectCarriesTheCrcOfThePictureShown) {
    const board_run run = run_floatshow("stop=2,frames=1,snap=10");
    ASSERT_EQ(run.proc.status, 0) << run.proc.err;
    const std::string shown = run.file("shown.bgr0");
    const auto frames = events_of(run.events(), "frame");
    ASSERT_EQ(frames.size(), shown.size() / SHOWN_FRAME_BYTES);
    ASSERT_GT(frames.size(), 10u);
    int64_t last_t = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]["checksum"], frame_checksum(shown, i)) << "picture " << i;
        EXPECT_EQ(frames[i]["frame"], std::to_string(i % 2)) << "frame buffers alternate";
        const int64_t t = std::stoll(frames[i]["t_us"]);
        EXPECT_GT(t, last_t);
        last_t = t;
    }
    // The window glides: successive positions differ by one step of 5.
    EXPECT_EQ(std::abs(std::stoi(frames[1]["x"]) - std::stoi(frames[0]["x"])), 5);
    EXPECT_EQ(run.file("contact.png").substr(1, 3), "PNG");
    EXPECT_EQ(run.file("snap/000010.png").substr(1, 3), "PNG");
}

TEST(BoardRuns, ARunEndedByTheProgramKeepsItsStatus) {
    // Without its video the video thread ends at once; floatshow plays the
    // MP3, joins, unmaps and returns 0.
    const board_run run =
        run_on_board({FLOATSHOW_PATH, "missing.m2v"}, "quiet=1", demo_media_dir());
    const proc_result& r = run.proc;
    ASSERT_EQ(r.status, 0) << r.err;
    const json_object summary = run.summary();
    EXPECT_EQ(summary["end"], "program");
    EXPECT_EQ(summary["exit_status"], 0);
    EXPECT_EQ(summary["pictures_shown"], 0);
    const wav_data w = run.wav();
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(summary["sample_pairs"], w.frames);
    EXPECT_TRUE(r.err.empty()) << "quiet=1: nothing from the board on standard error: " << r.err;
}

TEST(BoardRuns, SigtermEndsTheRunWithValidCaptures) {
    const std::string out = make_temp_dir("term");
    std::string text;
    const int status = run_and_signal(
        {FLOATSHOW_PATH}, "FLOAT_BOARD=virtual,pace=realtime,quiet=1,view=none,sound=0,out=" + out,
        demo_media_dir(), "[FRAME 0]", SIGTERM, &text);
    EXPECT_EQ(status, 143) << "128 + SIGTERM, as shell tools end";
    const json_object summary = read_summary(out);
    EXPECT_EQ(summary["end"], "signal");
    EXPECT_EQ(summary["signal"], "SIGTERM");
    EXPECT_EQ(summary["exit_status"], 143);
    const wav_data w = read_wav(out + "/audio.wav");
    ASSERT_TRUE(w.ok) << summary;
    // In real time a dry spell may slip in; the WAV keeps it as silence.
    EXPECT_GE(w.frames, summary["sample_pairs"].get<long>());
    EXPECT_GT(w.frames, 0);
    const csv_table events = read_events(out);
    ASSERT_GE(events.header->size(), 2u);
    EXPECT_EQ((*events.header)[0], "t_us");
    EXPECT_EQ((*events.header)[1], "event");
    EXPECT_NE(text.find("Now palying"), std::string::npos) << "the program's output was kept";
}

TEST(BoardRuns, FloatjukePlaysAWavAtItsRateIntoANewFile) {
    const std::string dir = make_temp_dir("juke");
    const std::string wav = dir + "/tone.wav";
    const proc_result make = run_program({"/usr/bin/sox", "-n", "-r", "32000", "-c", "1", "-b",
                                          "16", wav, "synth", "0.25", "sine", "440"},
                                         {});
    ASSERT_EQ(make.status, 0) << make.err;
    const board_run run = run_on_board({FLOATJUKE_PATH, "missing.m2v", wav}, "quiet=1,stop=3", dir);
    ASSERT_EQ(run.proc.status, 0) << run.proc.err;
    const json_object summary = run.summary();
    EXPECT_EQ(summary["dac_rate"], 32000);
    // The start-up selects 44.1 kHz before anything plays, so the first
    // file is already at the WAV's rate.
    EXPECT_EQ(summary["wav_files"], nlohmann::json::array({"audio.wav"}));
    const wav_data w = run.wav();
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.rate, 32000);
    // floatjuke plays the file again and again, with the player's pause of
    // half a second between: each is a pass gap, none an underrun.
    EXPECT_GE(summary["pass_gaps"], 2);
    EXPECT_EQ(summary["underruns"], 0);
    const auto gaps = events_of(run.events(), "pass-gap");
    EXPECT_EQ(gaps.size(), summary["pass_gaps"]);
    EXPECT_TRUE(events_of(run.events(), "underrun").empty());
    double gap_ms = 0;
    for (const auto& g : gaps) {
        EXPECT_GT(std::stod(g["length_us"]), 400000) << "the player's half second, less the FIFO";
        gap_ms += std::stod(g["length_us"]) / 1000;
    }
    EXPECT_NEAR(summary["pass_gap_ms"].get<double>(), gap_ms, 0.001 * double(gaps.size()) + 1e-6);
}
