// Whole programs playing audio on the virtual board: the captured DAC
// stream against an independent decode, the codec rate, repetition in
// floatjuke and the single pass of floatshow.

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

std::string media(const std::string& name) {
    return std::string(FLOAT_MEDIA_DIR) + "/audio/" + name;
}

bool have_madplay() {
    return access("/usr/bin/madplay", X_OK) == 0;
}

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + size_t(i)]);
    return v;
}

struct capture {
    uint32_t rate = 0;
    int channels = 0;
    std::vector<int16_t> left, right;
};

// A 16-bit PCM WAV, its chunks walked.
capture read_capture(const std::string& path) {
    capture c;
    const std::string f = read_file(path);
    if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0) return c;
    for (size_t at = 12; at + 8 <= f.size();) {
        const std::string id = f.substr(at, 4);
        const uint32_t len = le32(f, at + 4);
        if (id == "fmt ") {
            c.channels = static_cast<unsigned char>(f[at + 10]);
            c.rate = le32(f, at + 12);
        } else if (id == "data" && c.channels == 2) {
            const size_t end = std::min(f.size(), at + 8 + size_t(len));
            for (size_t p = at + 8; p + 4 <= end; p += 4) {
                int16_t l, r;
                memcpy(&l, &f[p], 2);
                memcpy(&r, &f[p + 2], 2);
                c.left.push_back(l);
                c.right.push_back(r);
            }
        }
        at += 8 + len + (len & 1);
    }
    return c;
}

std::vector<int16_t> madplay_first_channel(const std::string& mp3, const std::string& dir) {
    const std::string raw = dir + "/reference.raw";
    const proc_result r = run_program(
        {"/usr/bin/madplay", "-Q", "-d", "-1", "-b", "16", "-o", "raw:" + raw, mp3}, {});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string b = read_file(raw);
    std::vector<int16_t> out(b.size() / 2);
    memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

std::vector<int16_t> wav_first_of_each_group(const std::string& wav) {
    const std::string b = read_file(wav);
    std::vector<int16_t> out;
    for (size_t at = 44; at + 4 <= b.size(); at += 4) {
        int16_t s;
        memcpy(&s, &b[at], 2);
        out.push_back(s);
    }
    return out;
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

struct board_run {
    proc_result proc;
    std::string summary;
    capture wav;  // the last capture file: the one at the file's rate
};

// The board is always named: these runs must never reach real hardware. The
// video file does not exist, so the video thread ends at once.
board_run run_on_board(const std::string& program, const std::vector<std::string>& args,
                       const std::string& tag, double stop_s, const std::string& cwd = "") {
    board_run r;
    const std::string dir = make_temp_dir(tag);
    const std::string out = dir + "/out";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    r.proc = run_program(
        argv,
        {"FLOAT_BOARD=virtual,pace=fast,quiet=1,stop=" + std::to_string(stop_s) + ",out=" + out},
        cwd.empty() ? dir : cwd, 120);
    r.summary = read_file(out + "/summary.json");
    for (const char* name : {"audio-3.wav", "audio-2.wav", "audio.wav"}) {
        if (access((out + "/" + name).c_str(), R_OK) == 0) {
            r.wav = read_capture(out + "/" + name);
            break;
        }
    }
    return r;
}

void expect_both_channels_equal(const capture& c) {
    EXPECT_TRUE(c.left == c.right) << "the channels differ";
}

// Codec register 8, the sampling control, after the run.
long sampling_register(const std::string& json) {
    const auto at = json.find("\"codec_registers\": [");
    if (at == std::string::npos) return -1;
    const char* p = json.c_str() + at + 20;
    for (int i = 0; i < 8; ++i) p = strchr(p, ',') + 1;
    return strtol(p, nullptr, 10);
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
        {"m24_64.mp3", 96000, 0x1E},  {"id3v2_picture.mp3", 44100, 0x22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string ref_dir = make_temp_dir("play-ref");
        const std::vector<int16_t> want = madplay_first_channel(media(c.file), ref_dir);
        ASSERT_FALSE(want.empty());
        // Start-up, the description's pause, then the file once; the second
        // pass has begun by the stop.
        const double seconds = 1.5 + double(want.size()) / c.rate;
        const board_run r =
            run_on_board(FLOATJUKE_PATH, {"none.m2v", media(c.file)}, "play-mp3", seconds);
        EXPECT_FALSE(r.proc.timed_out);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_EQ(r.wav.rate, c.rate);
        expect_both_channels_equal(r.wav);
        EXPECT_EQ(occurrences(r.wav.left, want).size(), 1u)
            << "captured " << r.wav.left.size() << " pairs, reference " << want.size();
        EXPECT_NE(r.summary.find("\"dac_rate\": " + std::to_string(c.rate)), std::string::npos)
            << r.summary;
        EXPECT_EQ(sampling_register(r.summary), c.reg8) << r.summary;
    }
}

TEST(PlayAudio, FloatjukeCapturesTheFirstSampleOfEachWavGroup) {
    const rate_case cases[] = {{"w44_stereo.wav", 44100, 0x22},
                               {"w48_stereo.wav", 48000, 0x02},
                               {"w22_stereo.wav", 96000, 0x1E}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<int16_t> want = wav_first_of_each_group(media(c.file));
        const board_run r =
            run_on_board(FLOATJUKE_PATH, {"none.m2v", media(c.file)}, "play-wav", 1.5);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_EQ(r.wav.rate, c.rate);
        EXPECT_EQ(sampling_register(r.summary), c.reg8) << r.summary;
        expect_both_channels_equal(r.wav);
        EXPECT_GE(occurrences(r.wav.left, want).size(), 1u)
            << "captured " << r.wav.left.size() << " pairs";
        EXPECT_NE(r.proc.out.find("\nNow playing ........\n"), std::string::npos);
    }
}

TEST(PlayAudio, FloatjukeRepeatsItsFile) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const std::vector<int16_t> want =
        madplay_first_channel(media("tiny.mp3"), make_temp_dir("play-ref"));
    // Each pass is the description's half-second pause and two frames.
    const board_run r =
        run_on_board(FLOATJUKE_PATH, {"none.m2v", media("tiny.mp3")}, "play-repeat", 2.5);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_GE(occurrences(r.wav.left, want).size(), 3u);
    size_t passes = 0;
    for (size_t at = 0; (at = r.proc.out.find("Now palying...\n", at)) != std::string::npos; ++at)
        ++passes;
    EXPECT_GE(passes, 3u);
}

TEST(PlayAudio, FloatshowPlaysItsMp3OnceAndEnds) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const std::string dir = make_temp_dir("play-once");
    ASSERT_EQ(symlink(media("s44_128.mp3").c_str(), (dir + "/Angle.mp3").c_str()), 0);
    const std::vector<int16_t> want = madplay_first_channel(media("s44_128.mp3"), dir);
    const board_run r = run_on_board(FLOATSHOW_PATH, {}, "play-once", 30, dir);
    EXPECT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_NE(r.summary.find("\"end\": \"program\""), std::string::npos) << r.summary;
    EXPECT_EQ(occurrences(r.wav.left, want).size(), 1u);
}

long summary_number(const std::string& json, const std::string& key) {
    const auto at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : strtol(json.c_str() + at + key.size() + 4, nullptr, 10);
}

// After its single pass the audio stays quiet while the video goes on: a
// longer run shows more pictures and not one more sample.
TEST(PlayAudio, FloatshowKeepsShowingVideoAfterItsMp3) {
    const std::string video = std::string(FLOAT_MEDIA_DIR) + "/video/m2v_640x480.m2v";
    if (access(video.c_str(), R_OK) != 0) GTEST_SKIP() << "no video fixture";
    const std::string dir = make_temp_dir("play-show");
    ASSERT_EQ(symlink(media("tiny.mp3").c_str(), (dir + "/Angle.mp3").c_str()), 0);
    const board_run shorter = run_on_board(FLOATSHOW_PATH, {video}, "play-show-2", 2, dir);
    const board_run longer = run_on_board(FLOATSHOW_PATH, {video}, "play-show-4", 4, dir);
    for (const board_run* r : {&shorter, &longer}) {
        EXPECT_EQ(r->proc.status, 0) << r->proc.err;
        EXPECT_NE(r->summary.find("\"end\": \"stop\""), std::string::npos) << r->summary;
        EXPECT_EQ(summary_number(r->summary, "sample_pairs"), 2 * 1152);
        const auto first = r->proc.out.find("Now palying...\n");
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(first, r->proc.out.rfind("Now palying...\n"));
    }
    EXPECT_GT(summary_number(longer.summary, "pictures_shown"),
              summary_number(shorter.summary, "pictures_shown"));
}

TEST(PlayAudio, AMissingWavIsReportedOnEachPass) {
    const board_run r =
        run_on_board(FLOATJUKE_PATH, {"none.m2v", "missing.wav"}, "play-missing", 2);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    size_t passes = 0;
    for (size_t at = 0; (at = r.proc.err.find("Wav File Open error\n", at)) != std::string::npos;
         ++at)
        ++passes;
    EXPECT_GE(passes, 2u) << r.proc.err;
}

// With nothing to pause it, each pass of a missing MP3 is only its message;
// the board ends the run when board time stops moving.
TEST(PlayAudio, AMissingMp3IsReportedOnEachPass) {
    const board_run r =
        run_on_board(FLOATJUKE_PATH, {"none.m2v", "missing.mp3"}, "play-missing-mp3", 1);
    EXPECT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0);
    const std::string message = "File missing.mp3 can not open\n";
    size_t passes = 0;
    for (size_t at = 0; (at = r.proc.err.find(message, at)) != std::string::npos;
         at += message.size())
        ++passes;
    EXPECT_GE(passes, 2u);
    EXPECT_EQ(passes * message.size(), r.proc.err.size()) << "only the player's message";
}

}  // namespace
