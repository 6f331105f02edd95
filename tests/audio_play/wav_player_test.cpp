// SPDX-License-Identifier: GPL-2.0-or-later
// WAV playback in process: the header block, the rate, and exactly which
// 16-bit values reach the FIFO.

#include <algorithm>
#include <cstdint>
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

uint32_t le32(const bytes& b, size_t at) {
    return le16(b, at) | uint32_t(le16(b, at + 2)) << 16;
}

// The first two bytes of each whole 4-byte group of `length` bytes at `at`
// (by default everything after a 44-byte header), on both channels.
std::vector<pair16> first_of_each_group(const bytes& file, size_t at = 44,
                                        size_t length = SIZE_MAX) {
    std::vector<pair16> out;
    const size_t end = length == SIZE_MAX ? file.size() : std::min(file.size(), at + length);
    for (; at + 4 <= end; at += 4) out.push_back({le16(file, at), le16(file, at)});
    return out;
}

std::vector<int16_t> left_of(const std::vector<pair16>& pairs) {
    std::vector<int16_t> out;
    for (const auto& p : pairs) out.push_back(static_cast<int16_t>(p.left));
    return out;
}

// A chunk as tools write it: tag, little-endian size, body, a pad byte
// after an odd-sized body.
bytes chunk(const char* tag, const bytes& body, uint32_t size_field = UINT32_MAX) {
    const uint32_t n = size_field == UINT32_MAX ? uint32_t(body.size()) : size_field;
    bytes c(tag, tag + 4);
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<unsigned char>(n >> (8 * i)));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() % 2) c.push_back(0);
    return c;
}

bytes riff(const std::vector<bytes>& chunks) {
    bytes body = {'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return chunk("RIFF", body);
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
    size_t data_at;  // where the data chunk's bytes begin (read off the file)
    bool groups;     // 16-bit stereo: the first sample of each 4-byte group
};

TEST(WavPlayer, RateTableAndWhatIsPlayedForEachKindOfFile) {
    const wav_case cases[] = {
        {"w48_stereo.wav", 2, 48000, 16, 192000, 48000, 0x02, 44, true},
        {"w32_stereo.wav", 2, 32000, 16, 128000, 32000, 0x1A, 44, true},
        {"w8_stereo.wav", 2, 8000, 16, 32000, 8000, 0x0E, 44, true},
        // A LIST chunk before the data (ffmpeg's metadata).
        {"list.wav", 2, 48000, 16, 192000, 48000, 0x02, 72, true},
        // WAVE_FORMAT_EXTENSIBLE with a PCM subformat and a LIST chunk.
        {"ext96.wav", 2, 96000, 16, 384000, 96000, 0x1E, 100, true},
        // One channel: each sample on both outputs.
        {"w44_mono.wav", 1, 44100, 16, 88200, 44100, 0x22, 44, false},
        // 8-bit unsigned samples widened to 16 bits.
        {"w44_8bit.wav", 1, 44100, 8, 44100, 44100, 0x22, 44, false},
        // The fields and samples of a big-endian file read big-endian.
        {"rifx.wav", 2, 44100, 16, 176400, 44100, 0x22, 44, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = media(c.file);
        const played p = play(path);
        EXPECT_EQ(p.t.out, header_block(path, c.chanel, c.rate, c.bits, c.speed) +
                               rate_lines(c.chosen) + kNowPlaying);
        EXPECT_EQ(p.rate_writes, std::vector<int>{c.reg8});
        const bytes file = file_bytes(path);
        EXPECT_EQ(
            std::string(file.begin() + long(c.data_at) - 8, file.begin() + long(c.data_at) - 4),
            "data");
        const bool big = file[3] == 'X';
        const size_t length = big ? size_t(file[c.data_at - 4]) << 24 | file[c.data_at - 3] << 16 |
                                        file[c.data_at - 2] << 8 | file[c.data_at - 1]
                                  : le32(file, c.data_at - 4);
        if (c.groups) {
            EXPECT_EQ(p.pushes, first_of_each_group(file, c.data_at, length));
            continue;
        }
        // Independent of the data: what sox decodes as the first channel
        // (ffmpeg reads RIFX samples as little-endian).
        bool ok = false;
        const std::vector<int16_t> want = sox_first_channel(path, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(want.size(), length / size_t(c.chanel * c.bits / 8));
        EXPECT_EQ(mono_of(p.pushes), want);
    }
    // The LIST chunk really lies before the data.
    const bytes list = file_bytes(media("list.wav"));
    EXPECT_EQ(std::string(list.begin() + 36, list.begin() + 40), "LIST");
}

// What ffmpeg decodes as the first channel is exactly what reaches the DAC.
TEST(WavPlayer, FilesAsToolsWriteThemMatchAnIndependentDecoder) {
    for (const char* name : {"w44_stereo.wav", "list.wav", "ext96.wav"}) {
        SCOPED_TRACE(name);
        bool ok = false;
        const std::vector<int16_t> want = ffmpeg_first_channel(media(name), &ok);
        if (!ok) GTEST_SKIP() << "ffmpeg cannot be run";
        ASSERT_FALSE(want.empty());
        const played p = play(media(name));
        EXPECT_EQ(left_of(p.pushes), want);
        EXPECT_EQ(p.t.err, "");
    }
}

// A rate the codec lacks is resampled to 44100 or 48000 Hz; the rate line
// names the rate set. The reference is ffmpeg's own resampler over ffmpeg's
// decode: a different filter, so the two agree closely but not exactly.
TEST(WavPlayer, ResamplesARateTheCodecLacks) {
    struct resample_case {
        const char* file;
        int chanel, rate, bits;
        int chosen, reg8;
    };
    const resample_case cases[] = {
        {"w11_mono.wav", 1, 11025, 16, 44100, 0x22},
        {"w22_stereo.wav", 2, 22050, 16, 44100, 0x22},
        {"w12_stereo.wav", 2, 12000, 16, 48000, 0x02},
        {"w16_8bit.wav", 1, 16000, 8, 48000, 0x02},
        {"w24_mono.wav", 1, 24000, 16, 48000, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = media(c.file);
        const played p = play(path);
        EXPECT_EQ(p.t.out,
                  header_block(path, c.chanel, c.rate, c.bits, c.rate * c.chanel * c.bits / 8) +
                      rate_lines(c.chosen) + kNowPlaying);
        EXPECT_EQ(p.t.err, "");
        EXPECT_EQ(p.rate_writes, std::vector<int>{c.reg8});

        bool ok = false;
        const std::vector<int16_t> decoded = ffmpeg_first_channel(path, &ok);
        if (!ok) GTEST_SKIP() << "ffmpeg cannot be run";
        const std::vector<int16_t> want = ffmpeg_resampled(decoded, c.rate, c.chosen, &ok);
        ASSERT_TRUE(ok);
        const std::vector<int16_t> got = mono_of(p.pushes);
        // Every input sample becomes chosen / rate output samples.
        EXPECT_EQ(got.size(),
                  (decoded.size() * size_t(c.chosen) + size_t(c.rate) - 1) / size_t(c.rate));
        EXPECT_EQ(got.size(), want.size());
        // The ends differ most: each filter starts and stops in its own way.
        EXPECT_GT(snr_db(got, want, 64), 50.0);
    }
}

// The chunks tools put around the data, built around the sound of one file.
TEST(WavPlayer, PlaysExactlyTheBytesOfTheDataChunk) {
    const bytes src = file_bytes(media("w48_stereo.wav"));
    const bytes fmt(src.begin() + 20, src.begin() + 36);
    const bytes sound(src.begin() + 44, src.end());
    const std::vector<pair16> want = first_of_each_group(src);
    const bytes odd_note = {'n', 'o', 't', 'e', 0x01};  // odd size: one pad byte follows
    const bytes list_body = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5,
                             0,   0,   0,   'T', 'i', 't', 'l', 'e', 0};
    bytes sound_plus = sound;
    sound_plus.insert(sound_plus.end(), {0x11, 0x22, 0x33});

    struct chunk_case {
        const char* what;
        bytes file;
    };
    const chunk_case cases[] = {
        {"LIST before the data",
         riff({chunk("fmt ", fmt), chunk("LIST", list_body), chunk("data", sound)})},
        {"an odd-sized chunk and its pad byte",
         riff({chunk("fmt ", fmt), chunk("note", odd_note), chunk("data", sound)})},
        {"JUNK before fmt",
         riff({chunk("JUNK", bytes(28, 0)), chunk("fmt ", fmt), chunk("data", sound)})},
        {"chunks after the data", riff({chunk("fmt ", fmt), chunk("data", sound),
                                        chunk("LIST", list_body), chunk("cue ", bytes(28, 0x7F))})},
        {"data before fmt", riff({chunk("data", sound), chunk("fmt ", fmt)})},
        {"bytes after the data that make no chunk",
         [&] {
             bytes f = riff({chunk("fmt ", fmt), chunk("data", sound)});
             f.insert(f.end(), {0x5A, 0xA5, 0x7F});
             return f;
         }()},
        {"data size unknown, as written to a pipe",
         riff({chunk("fmt ", fmt), chunk("data", sound, 0xFFFFFFFF)})},
        {"the file cut short of the data size",
         [&] {
             bytes f = riff({chunk("fmt ", fmt), chunk("data", sound_plus)});
             f.resize(f.size() - 4);  // the three extra bytes and the pad byte
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_file("chunks.wav", c.file);
        const played p = play(path);
        EXPECT_EQ(p.t.out,
                  header_block(path, 2, 48000, 16, 192000) + rate_lines(48000) + kNowPlaying);
        EXPECT_EQ(p.t.err, "");
        EXPECT_EQ(p.pushes, want);
    }
}

// A format the player cannot play as it is: one line, nothing played, the
// rate left alone.
TEST(WavPlayer, RefusesWhatItCannotPlayWithOneLine) {
    const bytes src = file_bytes(media("w48_stereo.wav"));
    const bytes fmt(src.begin() + 20, src.begin() + 36);
    bytes ext_float = file_bytes(media("ext96.wav"));
    ASSERT_EQ(le16(ext_float, 20), 0xFFFEu);
    ext_float[50] = 0x01;  // a subformat GUID that is not the standard one
    struct refused_case {
        const char* what;
        std::string path;
        const char* line;
    };
    bytes slow_fmt = fmt;
    slow_fmt[4] = 0xF4;  // 500 Hz: too slow to resample
    slow_fmt[5] = 0x01;
    slow_fmt[6] = slow_fmt[7] = 0;
    const refused_case cases[] = {
        {"a rate out of reach",
         temp_file("slow.wav", riff({chunk("fmt ", slow_fmt), chunk("data", bytes(64, 0))})),
         "Wav file not played: sample rate 500 Hz\n"},
        {"24-bit", media("s24.wav"),
         "Wav file not played: 24-bit samples, only 8 and 16 bits play\n"},
        {"float", media("float.wav"),
         "Wav file not played: extensible format with subformat 0x0003 is not PCM\n"},
        {"A-law", media("alaw.wav"), "Wav file not played: format 0x0006 is not PCM\n"},
        {"extensible, unknown subformat", temp_file("extguid.wav", ext_float),
         "Wav file not played: extensible format with subformat 0x0000 is not PCM\n"},
        {"no data chunk",
         temp_file("nodata.wav", riff({chunk("fmt ", fmt), chunk("LIST", bytes(4, 'x'))})),
         "Wav file not played: no data chunk\n"},
        {"no fmt chunk",
         temp_file("nofmt.wav", riff({chunk("data", bytes(src.begin() + 44, src.end()))})),
         "Wav file not played: no complete fmt chunk\n"},
        {"cut inside the fmt chunk", media("short.wav"),
         "Wav file not played: no complete fmt chunk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const played p = play(c.path);
        EXPECT_EQ(p.t.out, "");
        EXPECT_EQ(p.t.err, c.line);
        EXPECT_TRUE(p.pushes.empty());
        EXPECT_TRUE(p.rate_writes.empty());
    }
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

    // Refused with one line, the rate left alone: a data chunk with no
    // bytes, and a header whose frames cannot hold its channels.
    bytes empty = file_bytes(media("w48_stereo.wav"));
    bytes crowded = empty;
    empty.resize(44);
    crowded[22] = 0xFF;  // 65535 channels, in frames of 4 bytes
    crowded[23] = 0xFF;
    const struct {
        const char* name;
        const bytes& file;
        const char* err;
    } cases[] = {
        {"empty.wav", empty, "Wav file not played: no sample data\n"},
        {"crowded.wav", crowded,
         "Wav file not played: 65535 channels of 16 bits in frames of 4 bytes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const played s = play(temp_file(c.name, c.file));
        EXPECT_EQ(s.t.out, "");
        EXPECT_EQ(s.t.err, c.err);
        EXPECT_TRUE(s.pushes.empty());
        EXPECT_TRUE(s.rate_writes.empty());
    }
}

TEST(WavPlayer, WaitsFourSamplePeriodsAndAtLeast128PollsThenPushesAnyway) {
    // One group, at the rate each case writes into the header. The rig's
    // clock moves `step_ns` per poll; four periods are 83333 ns at 48 kHz and
    // 500000 ns at 8 kHz, timed from the first poll, and the bound is never
    // fewer than 129 polls.
    struct wait_case {
        int32_t rate;
        int64_t step_ns;
        int full_polls;
        size_t polls;
        bool reported;
    };
    for (const wait_case& c : {
             wait_case{48000, 200, 0, 1, false},
             wait_case{48000, 200, 418, 419, false},  // room at the last poll
             wait_case{48000, 200, 419, 419, true},   // 417 steps after the first: 83400 ns
             wait_case{48000, 200, 5000, 419, true}, wait_case{8000, 200, 2501, 2502, false},
             wait_case{8000, 200, 2502, 2502, true},  // 2500 steps: 500000 ns
             wait_case{48000, 10000, 128, 129, false},
             wait_case{48000, 10000, 129, 129, true},     // the poll count decides
             wait_case{48000, 0, 100000, 100001, false},  // board time stands still
         }) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.step_ns << " ns, " << c.full_polls << " full");
        bytes file = file_bytes(media("w48_stereo.wav"));
        file.resize(44 + 4);
        memcpy(&file[24], &c.rate, 4);  // little-endian host
        const std::string path = temp_file("one.wav", file);
        play_rig rig;
        rig.clock_step_ns = c.step_ns;
        rig.bus.script[0xFF200214] = std::deque<uint32_t>(static_cast<size_t>(c.full_polls), 1u);
        const transcript t = capture([&] { playawav(path.c_str()); });
        EXPECT_EQ(rig.fifo_polls(), c.polls);
        EXPECT_EQ(t.out.find("audio chip error...\n") != std::string::npos, c.reported);
        EXPECT_EQ(rig.pushes(), first_of_each_group(file));
    }
}

}  // namespace
