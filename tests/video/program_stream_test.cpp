// SPDX-License-Identifier: GPL-2.0-or-later
// Program streams: what a file is taken for, the demultiplexer on its own
// (whole, in pieces, cut short), the pictures a program stream shows, and
// the refusal of transport streams and other files.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/video/harness.h"
#include "video/program_stream.h"

namespace {

// Reads the file unformatted, so whitespace bytes survive. A file that won't open records a
// failure but still returns, with an empty vector, so a test that needs data must check the size.
std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes ints so that character literals and values above 0x7F can share one braced list; each is
// cut to its low eight bits.
std::vector<uint8_t> v(std::initializer_list<int> bytes) {
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// One checksum per shown picture, in order, so comparing two lists checks the number, order and
// content of the pictures without dumping their bytes on failure.
std::vector<uint32_t> crcs(const decode_run& run) {
    std::vector<uint32_t> out;
    for (const picture& p : run.shown) out.push_back(crc32_of(p));
    return out;
}

TEST(StreamKind, TakenFromTheFirstBytes) {
    std::vector<uint8_t> ts(3 * 188, 0xFF);
    ts[0] = ts[188] = ts[376] = 0x47;
    std::vector<uint8_t> not_ts = ts;
    // Sync bytes stay at 0 and 188 and only the one at 376 goes, so two of them 188 bytes apart
    // are not enough when the data reaches a third.
    not_ts[376] = 0;
    struct row {
        const char* what;
        std::vector<uint8_t> head;
        stream_kind kind;
    };
    const row rows[] = {
        {"nothing", {}, stream_kind::empty},
        {"sequence header", v({0, 0, 1, 0xB3, 0x28}), stream_kind::elementary},
        {"zeros, then a sequence header", v({0, 0, 0, 0, 1, 0xB3}), stream_kind::elementary},
        {"group of pictures", v({0, 0, 1, 0xB8, 0}), stream_kind::elementary},
        {"pack header", v({0, 0, 1, 0xBA, 0x44}), stream_kind::program},
        {"transport stream", ts, stream_kind::transport},
        {"0x47 without a second sync byte", not_ts, stream_kind::unknown},
        {"a lone PES packet", v({0, 0, 1, 0xE0, 0, 0}), stream_kind::unknown},
        {"a WAV file", v({'R', 'I', 'F', 'F', 0, 0, 0, 0}), stream_kind::unknown},
        {"one start code byte short", v({0, 1, 0xB3}), stream_kind::unknown},
        {"zeros only", v({0, 0, 0}), stream_kind::unknown},
    };
    for (const row& r : rows) EXPECT_EQ(classify_stream(r.head), r.kind) << r.what;
    // Whole files go in here, so the answer must not change when far more than the first few bytes
    // is given.
    EXPECT_EQ(classify_stream(bytes_of(media("ts_320x240.ts"))), stream_kind::transport);
    EXPECT_EQ(classify_stream(bytes_of(media("ps_mpeg2.vob"))), stream_kind::program);
    EXPECT_EQ(classify_stream(bytes_of(media("m2v_640x480.m2v"))), stream_kind::elementary);
}

struct muxed {
    const char* program;     // the program stream
    const char* elementary;  // the video stream it holds (the first one)
};

// googletest finds this by argument lookup and prints the file name for a failing parameter
// instead of its raw bytes.
void PrintTo(const muxed& m, std::ostream* os) {
    *os << m.program;
}

class ProgramStream : public testing::TestWithParam<muxed> {};

TEST_P(ProgramStream, TheVideoBytesAreExactlyTheElementaryStream) {
    const std::vector<uint8_t> ps = bytes_of(media(GetParam().program));
    const std::vector<uint8_t> es = bytes_of(media(GetParam().elementary));
    // Also stops the test when neither file opens, as two empty vectors would compare equal below.
    ASSERT_GT(ps.size(), es.size()) << "the program stream holds more than its video";
    EXPECT_TRUE(ps_video_bytes(ps) == es);
}

TEST_P(ProgramStream, PiecesOfAnySizeGiveTheSameBytes) {
    const std::vector<uint8_t> ps = bytes_of(media(GetParam().program));
    const std::vector<uint8_t> whole = ps_video_bytes(ps);
    // One byte at a time splits every start code and header between calls, so the parse state has
    // to live in d and out has to be appended to, not replaced. The larger sizes put the splits at
    // other places.
    for (size_t piece : {size_t{1}, size_t{5}, size_t{2047}, size_t{4096}, size_t{307200}}) {
        ps_demux d;
        std::vector<uint8_t> out;
        for (size_t at = 0; at < ps.size(); at += piece)
            ps_demux_push(d, std::span(ps).subspan(at, std::min(piece, ps.size() - at)), out);
        // The comparison waits for this call, which can still append to out once no more input
        // will come.
        ps_demux_end(d, out);
        EXPECT_TRUE(out == whole) << "pieces of " << piece;
    }
}

TEST_P(ProgramStream, ACutShortFileGivesTheVideoUpToTheCut) {
    const std::vector<uint8_t> ps = bytes_of(media(GetParam().program));
    const std::vector<uint8_t> es = bytes_of(media(GetParam().elementary));
    for (size_t cut : {ps.size() / 3, ps.size() / 2 + 1001}) {
        const std::vector<uint8_t> got = ps_video_bytes(std::span(ps).first(cut));
        ASSERT_GT(got.size(), 0u);
        // The three-iterator std::equal below reads got.size() bytes from es, so got must not be
        // longer. A cut also has to lose some video, hence strictly less.
        ASSERT_LT(got.size(), es.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), es.begin())) << "cut at " << cut;
    }
}

TEST_P(ProgramStream, ShowsThePicturesOfItsVideoStream) {
    const decode_run ps = decode_file(media(GetParam().program), 2);
    const decode_run es = decode_file(media(GetParam().elementary), 2);
    // Without this, two runs that showed nothing would pass the comparisons below.
    ASSERT_GT(es.shown.size(), 2u);
    EXPECT_EQ(crcs(ps), crcs(es));
    EXPECT_EQ(mask_figures(ps.out), mask_figures(es.out));
    EXPECT_EQ(ps.err, "");
    EXPECT_TRUE(ps.pauses.empty());
}

// Two of the files expect the same elementary stream; in ps_two_video.mpg the second video stream
// must leave no trace in the output.
INSTANTIATE_TEST_SUITE_P(Files, ProgramStream,
                         testing::Values(muxed{"ps_mpeg1.mpg", "m1v_640x480.m1v"},
                                         muxed{"ps_mpeg2.vob", "m2v_320x240.m2v"},
                                         muxed{"ps_two_video.mpg", "m2v_320x240.m2v"}),
                         [](const testing::TestParamInfo<muxed>& info) {
                             // Test names can't hold a dot, so the extension is cut off:
                             // ps_mpeg1.mpg becomes ps_mpeg1.
                             std::string name = info.param.program;
                             return name.substr(0, name.find('.'));
                         });

TEST(ProgramStreamUnits, PackFormsPaddingAndOtherStreamsAreSkipped) {
    // An MPEG-1 pack, a padding packet, an MPEG-1 video packet with stuffing,
    // a buffer size and both time stamps, an audio packet, an MPEG-2 pack
    // with two stuffing bytes, an MPEG-2 video packet with 5 header bytes,
    // a packet of a second video stream, junk, the end code.
    const std::vector<uint8_t> ps = v({
        0,    0,    1,   0xBA, 0x21, 0,    1,    0,    1,    0x80, 0,   1,    // MPEG-1 pack
        0,    0,    1,   0xBE, 0,    3,    0xFF, 0xFF, 0xFF,                  // padding
        0,    0,    1,   0xE0, 0,    16,   0xFF, 0xFF, 0x40, 0x00,            // stuffing, buffer
        0x31, 0,    1,   0,    1,    0x11, 0,    1,    0,    1,    'a', 'b',  // PTS+DTS, payload
        0,    0,    1,   0xC0, 0,    2,    'x',  'y',                         // audio
        0,    0,    1,   0xBA, 0x44, 0,    4,    0,    4,    1,    1,   0x89,
        0xC3, 0xFA, 0,   0,  // MPEG-2 pack
        0,    0,    1,   0xE0, 0,    10,   0x80, 0x80, 5,    0x21, 0,   1,
        0,    1,    'c', 'd',                                      // MPEG-2 PES
        0,    0,    1,   0xE1, 0,    4,    0x0F, 'n',  'o',  '!',  // second video
        0x12, 0x34,                                                // junk
        0,    0,    1,   0xB9,                                     // end
    });
    // A packet's length counts the bytes after the length field. The first video packet's 16 are 2
    // stuffing, 2 buffer size, 5 PTS, 5 DTS and 2 payload; the MPEG-2 one's 10 are 3 fixed header
    // bytes, 5 more as the third of them says, and 2 payload. A header misread by one byte would
    // drop a letter or let a header byte through.
    EXPECT_EQ(ps_video_bytes(ps), v({'a', 'b', 'c', 'd'}));
}

TEST(NotPlayed, ATransportStreamOrAnotherFileIsRefusedOnceAndWaitedOn) {
    // A folder opens (fopen takes one) but its first read fails.
    struct row {
        std::string path;
        const char* line;
    };
    for (const row& r :
         {row{media("ts_320x240.ts"),
              "[FRAME 0] refused the video file: it is an MPEG transport stream; only MPEG-1/2 "
              "video elementary streams and program streams play\n"},
          row{std::string(FLOAT_MEDIA_DIR) + "/audio/list.wav",
              "[FRAME 0] refused the video file: neither an MPEG-1/2 video elementary stream nor "
              "a program stream\n"},
          row{media("empty.m2v"), "[FRAME 0] refused the video file: it is empty\n"},
          row{std::string(FLOAT_MEDIA_DIR) + "/video",
              "[FRAME 0] refused the video file: it cannot be read (Is a directory)\n"}}) {
        const decode_run run = decode_file(r.path, 3);
        // The exact match also proves that the line appears once, though the run waits three
        // times: later waits don't repeat the refusal.
        EXPECT_EQ(run.err, r.line) << r.path;
        EXPECT_EQ(run.out, "") << r.path;
        EXPECT_EQ(run.display, "") << r.path;
        EXPECT_EQ(run.pauses, (std::vector<unsigned>{MPEG_IDLE_PERIOD_US, MPEG_IDLE_PERIOD_US,
                                                     MPEG_IDLE_PERIOD_US}))
            << r.path;
    }
}

}  // namespace
