// SPDX-License-Identifier: GPL-2.0-or-later
// Whole programs playing audio on the virtual board: the captured DAC
// stream against an independent decode, the codec rate, repetition in
// floatjuke and the single pass of floatshow.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

std::string media(const std::string& name) {
    return test_media("audio/" + name);
}

// Offsets at which `want` appears whole in `have`, not overlapping.
std::vector<size_t> occurrences(const std::vector<int16_t>& have,
                                const std::vector<int16_t>& want) {
    std::vector<size_t> at;
    if (want.empty() || have.size() < want.size()) return at;
    for (size_t i = 0; i + want.size() <= have.size();) {
        if (std::equal(want.begin(), want.end(), have.begin() + static_cast<long>(i))) {
            at.push_back(i);
            i += want.size();
        } else {
            ++i;
        }
    }
    return at;
}

struct play_run {
    proc_result proc;
    json_object summary;
    wav_data wav;  // the last capture file: the one at the file's rate
    std::vector<int16_t> left, right;
};

// The video file does not exist, so the video thread ends at once.
play_run run_on_board(const std::string& program, const std::vector<std::string>& args,
                      double stop_s, const std::string& cwd = "") {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const board_run run = ::run_on_board(argv, "quiet=1,stop=" + std::to_string(stop_s), cwd, 120);
    play_run r;
    r.proc = run.proc;
    r.summary = run.summary();
    for (const char* name : {"audio-3.wav", "audio-2.wav", "audio.wav"}) {
        if (access((run.out + "/" + name).c_str(), R_OK) == 0) {
            r.wav = run.wav(name);
            break;
        }
    }
    r.left = r.wav.channel(0);
    r.right = r.wav.channel(1);
    return r;
}

void expect_both_channels_equal(const play_run& r) {
    EXPECT_EQ(r.wav.channels, 2);
    EXPECT_TRUE(r.left == r.right) << "the channels differ";
}

// Codec register 8, the sampling control, after the run.
nlohmann::json sampling_register(const json_object& summary) {
    return summary["codec_registers"][8];
}

struct rate_case {
    const char* file;
    uint32_t rate;
    long reg8;
};

TEST(PlayAudio, FloatjukeCapturesTheFirstChannelOfEachMp3) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const rate_case cases[] = {
        {"s44_128.mp3", 44100, 0x22}, {"s44_320.mp3", 44100, 0x22},
        {"vbr.mp3", 44100, 0x22},     {"s32_256.mp3", 32000, 0x1A},
        {"m8_16.mp3", 8000, 0x0E},    {"id3v2_picture.mp3", 44100, 0x22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<int16_t> want = madplay_first_channel(media(c.file));
        ASSERT_FALSE(want.empty());
        // Start-up, the description's pause, then the file once; the second
        // pass has begun by the stop.
        const double seconds = 1.5 + double(want.size()) / c.rate;
        const play_run r = run_on_board(FLOATJUKE_PATH, {"none.m2v", media(c.file)}, seconds);
        EXPECT_FALSE(r.proc.timed_out);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_EQ(r.wav.rate, c.rate);
        expect_both_channels_equal(r);
        EXPECT_EQ(occurrences(r.left, want).size(), 1u)
            << "captured " << r.left.size() << " pairs, reference " << want.size();
        EXPECT_EQ(r.summary["dac_rate"], c.rate) << r.summary;
        EXPECT_EQ(sampling_register(r.summary), c.reg8) << r.summary;
    }
}

TEST(PlayAudio, FloatjukeCapturesTheFirstSampleOfEachWavGroup) {
    const rate_case cases[] = {{"w44_stereo.wav", 44100, 0x22},
                               {"w48_stereo.wav", 48000, 0x02},
                               {"w32_stereo.wav", 32000, 0x1A}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // 16-bit stereo: the first sample of each group is the left one.
        const wav_data file = read_wav(media(c.file));
        ASSERT_EQ(file.channels, 2);
        ASSERT_EQ(file.bytes_per_sample, 2);
        const std::vector<int16_t> want = file.channel(0);
        const play_run r = run_on_board(FLOATJUKE_PATH, {"none.m2v", media(c.file)}, 1.5);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_EQ(r.wav.rate, c.rate);
        EXPECT_EQ(sampling_register(r.summary), c.reg8) << r.summary;
        expect_both_channels_equal(r);
        EXPECT_GE(occurrences(r.left, want).size(), 1u) << "captured " << r.left.size() << " pairs";
        EXPECT_NE(r.proc.out.find("\nNow playing ........\n"), std::string::npos);
    }
}

// Zero crossings per second of `s` at `rate`, halved: the frequency of a
// lone tone.
double tone_hz(const std::vector<int16_t>& s, size_t from, size_t n, uint32_t rate) {
    size_t crossings = 0;
    for (size_t i = from + 1; i < from + n && i < s.size(); ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    return double(crossings) / 2 * rate / double(n);
}

// A file at a rate the codec lacks plays at the right speed: resampled to
// the rate the capture (and the codec) runs at, its 440 Hz tone stays 440 Hz.
TEST(PlayAudio, FloatjukeResamplesARateTheCodecLacks) {
    const rate_case cases[] = {{"w11_mono.wav", 44100, 0x22},
                               {"w16_8bit.wav", 48000, 0x02},
                               {"w24_mono.wav", 48000, 0x02}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const play_run r = run_on_board(FLOATJUKE_PATH, {"none.m2v", media(c.file)}, 1.5);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_EQ(r.wav.rate, c.rate);
        EXPECT_EQ(sampling_register(r.summary), c.reg8) << r.summary;
        expect_both_channels_equal(r);
        // The files hold 0.1 s; the first pass starts after silence.
        size_t start = 0;
        while (start < r.left.size() && std::abs(r.left[start]) < 100) ++start;
        ASSERT_GE(r.left.size(), start + c.rate / 20);
        EXPECT_NEAR(tone_hz(r.left, start, c.rate / 20, c.rate), 440.0, 25.0);
    }
    const play_run mp3 = run_on_board(FLOATJUKE_PATH, {"none.m2v", media("m24_64.mp3")}, 1.5);
    EXPECT_EQ(mp3.wav.rate, 48000u);
    EXPECT_EQ(sampling_register(mp3.summary), 0x02) << mp3.summary;
    expect_both_channels_equal(mp3);
}

TEST(PlayAudio, FloatjukeRepeatsItsFile) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const std::vector<int16_t> want = madplay_first_channel(media("tiny.mp3"));
    // Each pass is the description's half-second pause and two frames.
    const play_run r = run_on_board(FLOATJUKE_PATH, {"none.m2v", media("tiny.mp3")}, 2.5);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_GE(occurrences(r.left, want).size(), 3u);
    size_t passes = 0;
    for (size_t at = 0; (at = r.proc.out.find("Now palying...\n", at)) != std::string::npos; ++at)
        ++passes;
    EXPECT_GE(passes, 3u);
}

TEST(PlayAudio, FloatshowPlaysItsMp3OnceAndEnds) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const std::string dir = make_temp_dir("play-once");
    ASSERT_EQ(symlink(media("s44_128.mp3").c_str(), (dir + "/Angle.mp3").c_str()), 0);
    const std::vector<int16_t> want = madplay_first_channel(media("s44_128.mp3"));
    const play_run r = run_on_board(FLOATSHOW_PATH, {}, 30, dir);
    EXPECT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_EQ(r.summary["end"], "program") << r.summary;
    EXPECT_EQ(occurrences(r.left, want).size(), 1u);
}

// After its single pass the audio stays quiet while the video goes on: a
// longer run shows more pictures and not one more sample.
TEST(PlayAudio, FloatshowKeepsShowingVideoAfterItsMp3) {
    const std::string video = test_media("video/m2v_640x480.m2v");
    if (access(video.c_str(), R_OK) != 0) GTEST_SKIP() << "no video fixture";
    const std::string dir = make_temp_dir("play-show");
    ASSERT_EQ(symlink(media("tiny.mp3").c_str(), (dir + "/Angle.mp3").c_str()), 0);
    const play_run shorter = run_on_board(FLOATSHOW_PATH, {video}, 2, dir);
    const play_run longer = run_on_board(FLOATSHOW_PATH, {video}, 4, dir);
    for (const play_run* r : {&shorter, &longer}) {
        EXPECT_EQ(r->proc.status, 0) << r->proc.err;
        EXPECT_EQ(r->summary["end"], "stop") << r->summary;
        EXPECT_EQ(r->summary["sample_pairs"], 2 * 1152);
        const auto first = r->proc.out.find("Now palying...\n");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(first, r->proc.out.rfind("Now palying...\n"));
    }
    EXPECT_GT(longer.summary["pictures_shown"], shorter.summary["pictures_shown"]);
}

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) ++n;
    return n;
}

// A file that plays nothing is tried again a second later, but its lines
// come on the first pass and then once a minute: in 130 s of board time
// three times, at about 1, 61 and 121 s.
TEST(PlayAudio, APassThatPlaysNothingIsReportedOnceAMinute) {
    struct idle_case {
        std::string file, line;
    };
    const std::string dir = make_temp_dir("play-idle");
    const std::string empty = dir + "/empty.mp3";
    fclose(fopen(empty.c_str(), "w"));
    for (const idle_case& c : {
             idle_case{"missing.wav", "Wav File Open error\n"},
             idle_case{"missing.mp3", "File missing.mp3 can not open\n"},
             idle_case{empty, "Lost synchronization illegal mp3file\n"},
             idle_case{media("badriff.wav"), "Wav file check error skip\n"},
         }) {
        SCOPED_TRACE(c.file);
        const play_run r = run_on_board(FLOATJUKE_PATH, {"none.m2v", c.file}, 130);
        EXPECT_FALSE(r.proc.timed_out);
        EXPECT_EQ(r.proc.status, 0);
        EXPECT_EQ(r.summary["end"], "stop");
        EXPECT_EQ(count_of(r.proc.err, c.line), 3u) << r.proc.err;
    }
}

}  // namespace
