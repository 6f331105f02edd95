// SPDX-License-Identifier: GPL-2.0-or-later
// The capture readers themselves: CSV with and without quoting, JSON with
// escapes, WAV through libsndfile, and the checksum.

#include "tests/support/captures.h"

#include <sndfile.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

// Checks the capture readers on small inputs whose results are known beforehand: literal text for
// CSV and JSON, a WAV file written on the spot, and pictures built in memory. Each test also
// provokes the reader's own failure. EXPECT_NONFATAL_FAILURE catches it and passes only if exactly
// one nonfatal failure with the given text was raised, so a reader that starts reporting twice
// breaks these tests.
TEST(Captures, CsvTakesPlainAndQuotedFields) {
    const csv_table t = parse_csv(
        "t_us,event,detail\n"
        "1,frame,plain\r\n"
        "2,\"bus-error\",\"write 0x10, then \"\"more\"\"\"\n"
        "3,memdev-refused,\"two\nlines\"\n"
        "4,underrun\n"
        "5,frame,");
    ASSERT_EQ(*t.header, (std::vector<std::string>{"t_us", "event", "detail"}));
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.rows[0]["detail"], "plain");
    EXPECT_EQ(t.rows[1]["event"], "bus-error");
    EXPECT_EQ(t.rows[1]["detail"], "write 0x10, then \"more\"");
    EXPECT_EQ(t.rows[1].size(), 3u);
    EXPECT_EQ(t.rows[2]["detail"], "two\nlines");
    EXPECT_EQ(t.rows[3]["detail"], "") << "a short record";
    EXPECT_EQ(t.rows[4].size(), 3u) << "a last empty field without a line end";
    const auto frames = events_of(t, "frame");
    // The first and fifth rows match, which also shows that file order is kept.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1]["t_us"], "5");
    EXPECT_NONFATAL_FAILURE((void)t.rows[0]["nosuch"], "no column nosuch");
    EXPECT_NONFATAL_FAILURE(parse_csv("a\n\"open"), "not closed");
}

TEST(Captures, JsonKeepsEscapedStringsAndMissingKeysAreNull) {
    const json_object j =
        parse_json(R"({"wav_files": ["a\"b,c\\d.wav"], "sample_pairs": 1800, "end": "stop"})");
    // The JSON escapes are decoded: the value holds one plain quote and one backslash.
    EXPECT_EQ(j["wav_files"], nlohmann::json::array({"a\"b,c\\d.wav"}));
    EXPECT_EQ(j["sample_pairs"], 1800);
    EXPECT_EQ(j["end"], "stop");
    EXPECT_TRUE(j["exit_status"].is_null());
    EXPECT_FALSE(j.contains("exit_status"));
    // The closing brace is left out, so the parse itself fails.
    EXPECT_NONFATAL_FAILURE(parse_json("{\"end\": \"stop\""), "not a JSON object");
}

TEST(Captures, WavThroughLibsndfile) {
    const std::string path = make_temp_dir("captures") + "/two.wav";
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // Six samples make three stereo frames; opposite signs show at once if the channels are mixed
    // up.
    const short pairs[] = {1, -1, 2, -2, 3, -3};
    sf_writef_short(f, pairs, 3);
    sf_close(f);

    const wav_data w = read_wav(path);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.rate, 32000);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bytes_per_sample, 2);
    EXPECT_EQ(w.frames, 3);
    EXPECT_EQ(w.channel(0), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(w.channel(1), (std::vector<int16_t>{-1, -2, -3}));
    // read_wav returns right after the failed open, so its frame count check adds no second
    // failure.
    EXPECT_NONFATAL_FAILURE(read_wav(path + ".none"), "cannot open");
}

TEST(Captures, FrameChecksumIsXxh3OfThePicture) {
    const std::string check = "123456789";
    // The standard CRC-32 check value, the checksum of the digits 1 to 9.
    EXPECT_EQ(crc32_of({reinterpret_cast<const uint8_t*>(check.data()), check.size()}),
              0xCBF43926u);
    // XXH3-64 of the empty input, as the xxHash reference gives it.
    EXPECT_EQ(xxh3_of({}), 0x2D06800538D394C2ull);
    std::string shown(2 * SHOWN_FRAME_BYTES, '\0');
    // This is the first byte of the second picture, so picture 0 must still match a blank one
    // while picture 1 differs.
    shown[SHOWN_FRAME_BYTES] = 1;
    EXPECT_EQ(frame_checksum(shown, 0), frame_checksum(std::string(SHOWN_FRAME_BYTES, '\0'), 0));
    EXPECT_NE(frame_checksum(shown, 1), frame_checksum(shown, 0));
    EXPECT_EQ(frame_checksum(shown, 0).size(), 18u);
    // Indexes start at 0, so 2 asks for a third picture in a buffer of two.
    EXPECT_NONFATAL_FAILURE(frame_checksum(shown, 2), "no picture 2");
}

}  // namespace
