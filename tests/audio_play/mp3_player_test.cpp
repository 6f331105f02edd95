// SPDX-License-Identifier: GPL-2.0-or-later
// MP3 playback in process: what reaches the FIFO against an independent
// decode, the console lines, the codec rate, and the FIFO wait.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/fifo_wait.h"
#include "audio/mp3_frame_search.h"
#include "audio/mp3f.h"
#include "tests/audio_play/play_rig.h"

namespace {

struct played {
    transcript t;
    std::vector<int16_t> samples;  // the left channel, checked equal to the right
    std::vector<int> rate_writes;
};

played play(const std::string& path) {
    play_rig rig;
    played p;
    p.t = capture([&] { playamp3(path.c_str()); });
    p.samples = mono_of(rig.pushes());
    p.rate_writes = rig.codec_writes(8);
    return p;
}

size_t first_difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The reference decoder is the host's. libmad's ARM build does its fixed-point
// arithmetic in its own assembler, which rounds differently: measured over
// every fixture, at most 1 step on at most 0.31% of the samples.
#if defined(__arm__)
constexpr int kSampleSlack = 1;
constexpr double kDifferingShare = 0.005;
#else
constexpr int kSampleSlack = 0;
constexpr double kDifferingShare = 0;
#endif

void expect_same_stream(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    if (kSampleSlack == 0) {
        EXPECT_EQ(first_difference(got, want), want.size()) << "first differing sample";
        return;
    }
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(want[i]));
        if (d != 0) ++differing;
        largest = std::max(largest, d);
    }
    EXPECT_LE(largest, kSampleSlack);
    EXPECT_LE(double(differing), kDifferingShare * double(want.size()));
}

struct stream_case {
    const char* file;
    int reg8;
};

// The fixtures carry no encoder info frame, so the reference decodes the
// same frames; a tag, zero padding or junk before the stream is skipped by
// both.
TEST(Mp3Player, PlaysTheFirstChannelOfEveryFrameOnBothOutputs) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    const stream_case cases[] = {
        {"s44_128.mp3", 0x22},
        {"s44_320.mp3", 0x22},
        {"s32_256.mp3", 0x1A},
        {"s48_192.mp3", 0x02},
        {"m8_16.mp3", 0x0E},
        {"vbr.mp3", 0x22},
        {"id3v1.mp3", 0x22},
        {"id3v2_text.mp3", 0x22},
        {"id3v2_picture.mp3", 0x22},
        {"padded.mp3", 0x22},
        {"tiny.mp3", 0x22},
        {"truncated.mp3", 0x22},
        {"damaged.mp3", 0x22},
        {"junk.mp3", 0x22},
        // Free format from its first frame; a stream after 70000 zero bytes.
        {"free400.mp3", 0x22},
        {"padded_far.mp3", 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool ok = false;
        const std::vector<int16_t> want = madplay_first_channel(media(c.file), &ok);
        ASSERT_TRUE(ok);
        ASSERT_FALSE(want.empty());
        const played p = play(media(c.file));
        expect_same_stream(p.samples, want);
        EXPECT_EQ(p.rate_writes, std::vector<int>{c.reg8});
        EXPECT_EQ(p.t.err, std::string(c.file) == "junk.mp3"
                               ? "Lost synchronization illegal mp3file\n"
                               : "");
    }
}

// A rate the codec lacks is resampled to 44100 or 48000 Hz. The reference
// is madplay's decode through ffmpeg's own resampler: a different filter,
// so the two agree closely but not exactly.
TEST(Mp3Player, ResamplesARateTheCodecLacks) {
    if (!have_madplay()) GTEST_SKIP() << "madplay is not installed";
    struct resample_case {
        const char* file;
        int rate, chosen, reg8;
    };
    const resample_case cases[] = {
        {"m24_64.mp3", 24000, 48000, 0x02},
        {"m22_32.mp3", 22050, 44100, 0x22},
        {"m11_16.mp3", 11025, 44100, 0x22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool ok = false;
        const std::vector<int16_t> decoded = madplay_first_channel(media(c.file), &ok);
        ASSERT_TRUE(ok);
        const std::vector<int16_t> want = ffmpeg_resampled(decoded, c.rate, c.chosen, &ok);
        ASSERT_TRUE(ok);
        const played p = play(media(c.file));
        EXPECT_EQ(p.rate_writes, std::vector<int>{c.reg8});
        EXPECT_NE(p.t.out.find("set audio chip smaple rate " + std::to_string(c.chosen) + "\n"),
                  std::string::npos);
        EXPECT_EQ(p.samples.size(), decoded.size() * size_t(c.chosen / c.rate));
        EXPECT_EQ(p.samples.size(), want.size());
        // The ends differ most: each filter starts and stops in its own way.
        EXPECT_GT(snr_db(p.samples, want, 64), 50.0);
    }
}

TEST(Mp3Player, EveryFrameOfAStreamYieldsItsSamples) {
    // Frame counts from the headers themselves: nothing is lost at the end.
    struct count_case {
        const char* file;
        size_t per_frame;     // pushes: m24_64's 576 samples are resampled to twice as many
        size_t header_bytes;  // bytes before the first frame
    };
    for (const count_case& c :
         {count_case{"s44_128.mp3", 1152, 0}, count_case{"m24_64.mp3", 2 * 576, 0},
          count_case{"tiny.mp3", 1152, 0}, count_case{"s44_320.mp3", 1152, 0}}) {
        SCOPED_TRACE(c.file);
        const auto file = file_bytes(media(c.file));
        size_t frames = 0;
        for (size_t at = c.header_bytes; at + 4 <= file.size();) {
            const uint32_t len = mp3_frame_length(&file[at]);
            ASSERT_NE(len, 0u) << "at " << at;
            at += len;
            ++frames;
        }
        EXPECT_EQ(play(media(c.file)).samples.size(), frames * c.per_frame);
    }
}

TEST(Mp3Player, PrintsTheDescriptionThenPlays) {
    const std::string path = media("s44_128.mp3");
    const played p = play(path);
    EXPECT_EQ(p.t.out,
              "\n===================================================\n"
              "File Name        : " +
                  path +
                  "\n"
                  "---------------------------------------------------\n"
                  "First Frame info : \n"
                  "MPEG1/t Layer3\n"
                  "Sample Frequency : 44100hz\n"
                  "Bit Rate         : 128kbps\n"
                  "Channel          : 2\n"
                  "Chanel mode      : Joint Stereo\n"
                  "[AUDIO] AUDIO_SetSampleRate...\r\n"
                  "set audio chip smaple rate 44100\n"
                  "Now palying...\n");
    EXPECT_EQ(p.t.err, "");
}

TEST(Mp3Player, MissingAndUndecodableFiles) {
    const std::string missing = testing::TempDir() + "no_such_file.mp3";
    const played m = play(missing);
    EXPECT_EQ(m.t.out, "");
    EXPECT_EQ(m.t.err, "File " + missing + " can not open\n");
    EXPECT_TRUE(m.samples.empty());
    EXPECT_TRUE(m.rate_writes.empty());

    // Under 128 bytes: described and playing starts, but there is no whole
    // frame to decode.
    const played s = play(media("under128.mp3"));
    EXPECT_NE(s.t.out.find("Now palying...\n"), std::string::npos);
    EXPECT_TRUE(s.samples.empty());
}

TEST(Mp3Player, ASilentChipIsReportedPerSampleAndPlaybackGoesOn) {
    // output on its own with three samples and a FIFO that never has room.
    play_rig rig;
    rig.bus.responder = [](uint32_t addr) { return addr == 0xFF200214 ? 1u : 0u; };
    mad_pcm pcm{};
    pcm.channels = 2;
    pcm.length = 3;
    pcm.samples[0][0] = 0x08000000;
    pcm.samples[0][1] = -0x10000000;
    pcm.samples[0][2] = 0x1000;
    pcm.samples[1][0] = 0x04000000;        // the second channel is not played
    fifo_wait_rate(RATE_ADC44K1_DAC44K1);  // four periods: 454 polls of 200 ns, under 1025
    const transcript t =
        capture([&] { EXPECT_EQ(output(nullptr, nullptr, &pcm), MAD_FLOW_CONTINUE); });
    EXPECT_EQ(t.out, "audio chip error...\naudio chip error...\naudio chip error...\n");
    EXPECT_EQ(rig.fifo_polls(), 3u * 1025u);
    EXPECT_EQ(rig.pushes(), (std::vector<pair16>{{16384, 16384}, {0x8000, 0x8000}, {1, 1}}));
}

TEST(Mp3Player, WaitsAtLeast1024PollsAndFourSamplePeriodsBeforeReporting) {
    // The rig's clock moves 200 ns a poll: at 44.1 and 48 kHz the poll count
    // decides; at 8 kHz four periods (500000 ns) after the first poll take
    // 2502 polls.
    struct wait_case {
        int rate_code;
        int full_polls;
        size_t polls;
        bool reported;
    };
    for (const wait_case& c : {wait_case{RATE_ADC44K1_DAC44K1, 0, 1, false},
                               wait_case{RATE_ADC44K1_DAC44K1, 1024, 1025, false},
                               wait_case{RATE_ADC44K1_DAC44K1, 1025, 1025, true},
                               wait_case{RATE_ADC8K_DAC8K, 2501, 2502, false},
                               wait_case{RATE_ADC8K_DAC8K, 2502, 2502, true},
                               // A code outside the table plays at code 0's 48 kHz; a
                               // rate not known waits as long as the slowest, 8 kHz.
                               wait_case{7, 1025, 1025, true}, wait_case{-1, 2501, 2502, false},
                               wait_case{-1, 2502, 2502, true}}) {
        SCOPED_TRACE(testing::Message() << c.rate_code << ": " << c.full_polls);
        play_rig rig;
        fifo_wait_rate(c.rate_code);
        rig.bus.script[0xFF200214] = std::deque<uint32_t>(static_cast<size_t>(c.full_polls), 1u);
        mad_pcm pcm{};
        pcm.length = 1;
        const transcript t = capture([&] { output(nullptr, nullptr, &pcm); });
        EXPECT_EQ(rig.fifo_polls(), c.polls);
        EXPECT_EQ(t.out, c.reported ? "audio chip error...\n" : "");
        EXPECT_EQ(rig.pushes().size(), 1u);
    }
}

TEST(Mp3Player, ErrorCallbackSkipsSilently) {
    const transcript t =
        capture([] { EXPECT_EQ(error(nullptr, nullptr, nullptr), MAD_FLOW_CONTINUE); });
    EXPECT_EQ(t.out + t.err, "");
}

}  // namespace
