// Whole runs of floatshow and floatjuke on the virtual board: fast pacing is
// deterministic, the captures agree with each other, and every way a run
// ends leaves valid captures.

#include <zlib.h>

#include "board_support.h"

using namespace board_e2e;

namespace {

struct fast_run {
    std::string out;
    proc_result r;
};

fast_run run_floatshow(const std::string& tag, const std::string& settings) {
    fast_run run;
    run.out = make_temp_dir(tag);
    run.r = run_program({FLOATSHOW_PATH}, {board_env(run.out, settings)}, media_dir(), 300);
    return run;
}

// Bitwise CRC-32, as a check of the board's.
uint32_t crc32_of(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

constexpr size_t kFrameBytes = 640 * 480 * 4;

}  // namespace

TEST(BoardRuns, FastPaceGivesIdenticalCapturesAndAStopEndsTheRun) {
    // The MP3 (2 s) ends before the stop time: only the video thread is
    // still working when the stop comes.
    const fast_run a = run_floatshow("det-a", "stop=4,frames=1");
    const fast_run b = run_floatshow("det-b", "stop=4,frames=1");
    ASSERT_EQ(a.r.status, 0) << a.r.err;
    ASSERT_EQ(b.r.status, 0) << b.r.err;
    EXPECT_FALSE(a.r.timed_out);
    const std::string wav_a = read_file(a.out + "/audio.wav");
    const std::string shown_a = read_file(a.out + "/shown.bgr0");
    ASSERT_GT(wav_a.size(), 44u);
    ASSERT_GT(shown_a.size(), 10 * kFrameBytes);
    EXPECT_TRUE(wav_a == read_file(b.out + "/audio.wav"));
    EXPECT_TRUE(shown_a == read_file(b.out + "/shown.bgr0"));
    EXPECT_EQ(read_file(a.out + "/events.csv"), read_file(b.out + "/events.csv"));

    const std::string summary = read_file(a.out + "/summary.json");
    EXPECT_EQ(field(summary, "end"), "\"stop\"");
    EXPECT_EQ(field(summary, "exit_status"), "<missing>");
    EXPECT_EQ(field(summary, "board_seconds"), "4.000000");
    EXPECT_EQ(field(summary, "pictures_shown"), std::to_string(shown_a.size() / kFrameBytes));
    EXPECT_EQ(field(summary, "underruns"), "0");
    EXPECT_EQ(field(summary, "bus_errors"), "0");
    const wav_facts w = read_wav(a.out + "/audio.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.width, 2);
    EXPECT_EQ(std::to_string(w.frames), field(summary, "sample_pairs"));
    EXPECT_GT(w.frames, 2 * 44100 - 2000);
}

TEST(BoardRuns, EachFrameSelectCarriesTheCrcOfThePictureShown) {
    const fast_run run = run_floatshow("crc", "stop=2,frames=1,snap=10");
    ASSERT_EQ(run.r.status, 0) << run.r.err;
    const std::string shown = read_file(run.out + "/shown.bgr0");
    const auto frames = events_of(read_file(run.out + "/events.csv"), "frame");
    ASSERT_EQ(frames.size(), shown.size() / kFrameBytes);
    ASSERT_GT(frames.size(), 10u);
    int64_t last_t = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(shown.data() + i * kFrameBytes);
        char want[16];
        snprintf(want, sizeof want, "0x%08X", crc32_of(p, kFrameBytes));
        EXPECT_EQ(frames[i][3], want) << "picture " << i;
        EXPECT_EQ(frames[i][2], std::to_string(i % 2)) << "frame buffers alternate";
        const int64_t t = std::stoll(frames[i][0]);
        EXPECT_GT(t, last_t);
        last_t = t;
    }
    // The window glides: successive positions differ by one step of 5.
    EXPECT_EQ(std::abs(std::stoi(frames[1][4]) - std::stoi(frames[0][4])), 5);
    EXPECT_EQ(read_file(run.out + "/contact.png").substr(1, 3), "PNG");
    EXPECT_EQ(read_file(run.out + "/snap/000010.png").substr(1, 3), "PNG");
}

TEST(BoardRuns, ARunEndedByTheProgramKeepsItsStatus) {
    // Without its video the video thread ends at once; floatshow plays the
    // MP3, joins, unmaps and returns 0.
    fast_run run;
    run.out = make_temp_dir("ends");
    const proc_result r =
        run_program({FLOATSHOW_PATH, "missing.m2v"}, {board_env(run.out, "")}, media_dir(), 300);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string summary = read_file(run.out + "/summary.json");
    EXPECT_EQ(field(summary, "end"), "\"program\"");
    EXPECT_EQ(field(summary, "exit_status"), "0");
    EXPECT_EQ(field(summary, "pictures_shown"), "0");
    const wav_facts w = read_wav(run.out + "/audio.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(std::to_string(w.frames), field(summary, "sample_pairs"));
    EXPECT_TRUE(r.err.empty()) << "quiet=1: nothing from the board on standard error: " << r.err;
}

TEST(BoardRuns, SigtermEndsTheRunWithValidCaptures) {
    const std::string out = make_temp_dir("term");
    std::string text;
    const int status =
        run_and_signal({FLOATSHOW_PATH}, "FLOAT_BOARD=virtual,pace=realtime,quiet=1,out=" + out,
                       media_dir(), "[FRAME 0]", SIGTERM, &text);
    EXPECT_EQ(status, 0);
    const std::string summary = read_file(out + "/summary.json");
    EXPECT_EQ(field(summary, "end"), "\"signal\"");
    EXPECT_EQ(field(summary, "exit_status"), "<missing>");
    const wav_facts w = read_wav(out + "/audio.wav");
    ASSERT_TRUE(w.ok) << summary;
    // In real time a dry spell may slip in; the WAV keeps it as silence.
    EXPECT_GE(w.frames, std::stol(field(summary, "sample_pairs")));
    EXPECT_GT(w.frames, 0);
    EXPECT_NE(read_file(out + "/events.csv").find("t_us,event"), std::string::npos);
    EXPECT_NE(text.find("Now palying"), std::string::npos) << "the program's output was kept";
}

TEST(BoardRuns, FloatjukePlaysAWavAtItsRateIntoANewFile) {
    const std::string out = make_temp_dir("juke");
    const std::string wav = out + "/tone.wav";
    const proc_result make = run_program({"/usr/bin/sox", "-n", "-r", "32000", "-c", "1", "-b",
                                          "16", wav, "synth", "0.5", "sine", "440"},
                                         {});
    ASSERT_EQ(make.status, 0) << make.err;
    const proc_result r =
        run_program({FLOATJUKE_PATH, "missing.m2v", wav}, {board_env(out, "stop=3")}, out, 300);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string summary = read_file(out + "/summary.json");
    EXPECT_EQ(field(summary, "dac_rate"), "32000");
    // The start-up selects 44.1 kHz before anything plays, so the first
    // file is already at the WAV's rate.
    EXPECT_EQ(field(summary, "wav_files"), "[\"audio.wav\"]");
    const wav_facts w = read_wav(out + "/audio.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.rate, 32000);
    // floatjuke plays the file again and again, with the player's pause of
    // half a second between: each gap is one underrun.
    EXPECT_GE(std::stoi(field(summary, "underruns")), 2);
    EXPECT_EQ(events_of(read_file(out + "/events.csv"), "underrun").size(),
              size_t(std::stoi(field(summary, "underruns"))));
}
