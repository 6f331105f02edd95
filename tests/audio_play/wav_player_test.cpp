// WAV playback in process: the header block, the rate, and exactly which
// 16-bit values reach the FIFO.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/wavf.h"
#include "tests/audio_play/play_rig.h"

namespace {

using bytes = std::vector<unsigned char>;

struct played {
    transcript t;
    std::vector<pair16> pushes;
    std::vector<int> rate_writes;
    std::vector<unsigned> pauses;
};

played play(const std::string& path) {
    play_rig rig;
    played p;
    p.t = capture([&] { playawav(path.c_str()); });
    p.pushes = rig.pushes();
    p.rate_writes = rig.codec_writes(8);
    p.pauses = rig.pauses;
    return p;
}

uint16_t le16(const bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The first two bytes of each whole 4-byte group after the 44-byte header,
// on both channels.
std::vector<pair16> first_of_each_group(const bytes& file) {
    std::vector<pair16> out;
    for (size_t at = 44; at + 4 <= file.size(); at += 4)
        out.push_back({le16(file, at), le16(file, at)});
    return out;
}

std::string header_block(const std::string& name, int chanel, int rate, int bits, int speed) {
    return "\n============================================\n"
           "File     name  : " +
           name + "\n" + "Chanel   num   : " + std::to_string(chanel) + "\n" +
           "Samling  rate  : " + std::to_string(rate) + "\n" +
           "Sample   bit   : " + std::to_string(bits) + "\n" +
           "Transfer speed : " + std::to_string(speed) + "\n";
}

std::string rate_lines(int chosen) {
    return "[AUDIO] AUDIO_SetSampleRate...\r\nset audio chip smaple rate " +
           std::to_string(chosen) + "\n";
}

const std::string kNowPlaying = "\nNow playing ........\n";

TEST(WavPlayer, PrintsTheHeaderBlockAndPlaysTheLeftChannel) {
    const std::string path = media("w44_stereo.wav");
    const played p = play(path);
    EXPECT_EQ(p.t.out, header_block(path, 2, 44100, 16, 176400) + rate_lines(44100) + kNowPlaying);
    EXPECT_EQ(p.t.err, "");
    EXPECT_EQ(p.rate_writes, std::vector<int>{0x22});
    EXPECT_EQ(p.pushes, first_of_each_group(file_bytes(path)));
    EXPECT_EQ(p.pushes.size(), (file_bytes(path).size() - 44) / 4);
    EXPECT_EQ(p.pauses, std::vector<unsigned>{500000});
}

struct wav_case {
    const char* file;
    int chanel, rate, bits, speed;
    int chosen, reg8;
};

TEST(WavPlayer, RateTableAndWhatIsPlayedForEachKindOfFile) {
    const wav_case cases[] = {
        {"w48_stereo.wav", 2, 48000, 16, 192000, 48000, 0x02},
        {"w32_stereo.wav", 2, 32000, 16, 128000, 32000, 0x1A},
        {"w8_stereo.wav", 2, 8000, 16, 32000, 8000, 0x0E},
        {"w22_stereo.wav", 2, 22050, 16, 88200, 96000, 0x1E},
        // Neither is refused: mono plays every second sample, 8-bit bytes
        // pair up as if they were 16-bit.
        {"w44_mono.wav", 1, 44100, 16, 88200, 44100, 0x22},
        {"w44_8bit.wav", 1, 44100, 8, 44100, 44100, 0x22},
        // Big-endian fields read little-endian.
        {"rifx.wav", 512, int(0x44AC0000), 4096, int(0x10B10200), 96000, 0x1E},
        // The LIST chunk's bytes are played as samples.
        {"list.wav", 2, 48000, 16, 192000, 48000, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = media(c.file);
        const played p = play(path);
        EXPECT_EQ(p.t.out, header_block(path, c.chanel, c.rate, c.bits, c.speed) +
                               rate_lines(c.chosen) + kNowPlaying);
        EXPECT_EQ(p.rate_writes, std::vector<int>{c.reg8});
        EXPECT_EQ(p.pushes, first_of_each_group(file_bytes(path)));
    }
    // The LIST chunk really lies before the data.
    const bytes list = file_bytes(media("list.wav"));
    EXPECT_EQ(std::string(list.begin() + 36, list.begin() + 40), "LIST");
}

TEST(WavPlayer, TrailingBytesGoIntoTheLowBytesOfTheSampleWord) {
    const bytes whole = file_bytes(media("w48_stereo.wav"));
    ASSERT_EQ((whole.size() - 44) % 4, 0u);
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        const std::string path = media("odd" + std::to_string(n) + ".wav");
        const bytes file = file_bytes(path);
        ASSERT_EQ(file.size(), whole.size() + size_t(n));
        const played p = play(path);

        // The word keeps the last group's upper bytes; each trailing byte
        // gets one push of the word shifted right by one.
        std::vector<pair16> want = first_of_each_group(whole);
        uint32_t word = 0;
        memcpy(&word, &whole[whole.size() - 4], 4);
        for (int i = 0; i < n; ++i)
            word = (word & ~(0xFFu << (8 * i))) | uint32_t(file[whole.size() + size_t(i)])
                                                      << (8 * i);
        const auto shifted = static_cast<uint16_t>(static_cast<int32_t>(word) >> 1);
        for (int i = 0; i < n; ++i) want.push_back({shifted, shifted});
        EXPECT_EQ(p.pushes, want);
        EXPECT_EQ(audio_buffer[0], static_cast<int32_t>(word));

        std::string here;
        for (int i = 0; i < n; ++i) here += "\nhere ........\n";
        EXPECT_EQ(p.t.out, header_block(path, 2, 48000, 16, 192000) + rate_lines(48000) +
                               kNowPlaying + here);
    }
}

TEST(WavPlayer, RefusedAndShortFiles) {
    const played riff = play(media("badriff.wav"));
    EXPECT_EQ(riff.t.out, "RIFF flag check error it may be not a wav file\n");
    EXPECT_EQ(riff.t.err, "Wav file check error skip\n");
    EXPECT_TRUE(riff.pushes.empty());
    EXPECT_TRUE(riff.rate_writes.empty());

    const played wave = play(media("badwave.wav"));
    EXPECT_EQ(wave.t.out, "WAVE flag check error it may be not a wav file");
    EXPECT_EQ(wave.t.err, "Wav file check error skip\n");
    EXPECT_TRUE(wave.pushes.empty());
    EXPECT_TRUE(wave.rate_writes.empty());

    const std::string missing = testing::TempDir() + "no_such_file.wav";
    const played none = play(missing);
    EXPECT_EQ(none.t.out, "");
    EXPECT_EQ(none.t.err, "Wav File Open error\n");
    EXPECT_EQ(none.pauses, std::vector<unsigned>{500000});

    // 30 bytes: the fields past the end read as zero bytes; no sample data.
    const std::string path = media("short.wav");
    const bytes head = file_bytes(path);
    ASSERT_EQ(head.size(), 30u);
    const played s = play(path);
    EXPECT_EQ(s.t.out,
              header_block(path, 2, 48000, 0, le16(head, 28)) + rate_lines(48000) + kNowPlaying);
    EXPECT_TRUE(s.pushes.empty());
}

TEST(WavPlayer, WaitsUpTo128RetriesAndPushesAnyway) {
    bytes file = file_bytes(media("w48_stereo.wav"));
    file.resize(44 + 4);  // one group
    const std::string path = temp_file("one.wav", file);
    struct wait_case {
        int full_polls;
        size_t polls;
        bool reported;
    };
    for (const wait_case& c : {wait_case{0, 1, false}, wait_case{127, 128, false},
                               wait_case{128, 129, true}, wait_case{500, 129, true}}) {
        SCOPED_TRACE(c.full_polls);
        play_rig rig;
        rig.bus.script[0xFF200214] = std::deque<uint32_t>(static_cast<size_t>(c.full_polls), 1u);
        const transcript t = capture([&] { playawav(path.c_str()); });
        EXPECT_EQ(rig.fifo_polls(), c.polls);
        EXPECT_EQ(t.out.find("audio chip error...\n") != std::string::npos, c.reported);
        EXPECT_EQ(rig.pushes(), first_of_each_group(file));
    }
}

}  // namespace
