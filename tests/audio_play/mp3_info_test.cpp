// SPDX-License-Identifier: GPL-2.0-or-later
// Stream information: the description block, the codec rate, tags, and the
// search for the first frame where the expected offset holds none.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/mp3_frame_search.h"
#include "audio/mp3f.h"
#include "tests/audio_play/play_rig.h"

namespace {

using bytes = std::vector<unsigned char>;

const std::string kRateLine = "[AUDIO] AUDIO_SetSampleRate...\r\n";

// The whole block ptnmodmp3fino prints, rate lines included.
// The description block alone, as printed when no rate is chosen.
std::string header_lines(const std::string& name, const std::string& version_layer, int hz,
                         int kbps, int channels, const std::string& mode) {
    return "\n===================================================\n"
           "File Name        : " +
           name +
           "\n"
           "---------------------------------------------------\n"
           "First Frame info : \n" +
           version_layer + "\n" + "Sample Frequency : " + std::to_string(hz) + "hz\n" +
           "Bit Rate         : " + std::to_string(kbps) + "kbps\n" +
           "Channel          : " + std::to_string(channels) + "\n" + "Chanel mode      : " + mode +
           "\n";
}

std::string description(const std::string& name, const std::string& version_layer, int hz, int kbps,
                        int channels, const std::string& mode, int chosen) {
    return header_lines(name, version_layer, hz, kbps, channels, mode) + kRateLine +
           "set audio chip smaple rate " + std::to_string(chosen) + "\n";
}

bytes with_zeros(bytes head, size_t zeros) {
    head.resize(head.size() + zeros, 0);
    return head;
}

bytes id3v2_header(const unsigned char size[4]) {
    return {'I', 'D', '3', 3, 0, 0, size[0], size[1], size[2], size[3]};
}

struct info_run {
    transcript t;
    std::vector<int> rate_writes;
    std::vector<unsigned> pauses;
};

info_run run_info(const std::string& path) {
    play_rig rig;
    info_run r;
    r.t = capture([&] { getmp3finfo(path.c_str()); });
    r.rate_writes = rig.codec_writes(8);
    r.pauses = rig.pauses;
    return r;
}

struct header_case {
    unsigned char b[4];
    const char* version_layer;
    int hz, kbps, channels;
    const char* mode;
    int chosen;  // rate named in the message
    int reg8;    // value written into the sampling-control register
};

TEST(StreamInfo, DescribesTheFirstHeaderAndSetsTheRate) {
    const header_case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100, 0x22},
        {{0xFF, 0xFB, 0x92, 0x64}, "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100, 0x22},
        {{0xFF, 0xFA, 0x90, 0x64}, "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100, 0x22},
        {{0xFF, 0xF3, 0x84, 0xC4}, "MPEG2/t Layer3", 24000, 64, 1, "Single Channel", 48000, 0x02},
        {{0xFF, 0xFB, 0x98, 0x64}, "MPEG1/t Layer3", 32000, 128, 2, "Joint Stereo", 32000, 0x1A},
        {{0xFF, 0xFB, 0x94, 0x00}, "MPEG1/t Layer3", 48000, 128, 2, "Stereo", 48000, 0x02},
        {{0xFF, 0xE3, 0x18, 0xC4}, "MPEG2.5/t Layer3", 8000, 8, 1, "Single Channel", 8000, 0x0E},
        // Rates the codec lacks name the rate they are resampled to.
        {{0xFF, 0xE3, 0x10, 0xC4}, "MPEG2.5/t Layer3", 11024, 8, 1, "Single Channel", 44100, 0x22},
        {{0xFF, 0xF3, 0x80, 0x84}, "MPEG2/t Layer3", 22050, 64, 2, "Double Channel", 44100, 0x22},
        {{0xFF, 0xFD, 0x90, 0x04}, "MPEG1/t Layer2", 44100, 160, 2, "Stereo", 44100, 0x22},
        {{0xFF, 0xFF, 0x90, 0x04}, "MPEG1/t Layer1", 44100, 288, 2, "Stereo", 44100, 0x22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version_layer + std::string(" ") + std::to_string(c.hz) + " " + c.mode);
        const std::string path =
            temp_file("header.mp3", with_zeros({c.b[0], c.b[1], c.b[2], c.b[3]}, 2000));
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out,
                  description(path, c.version_layer, c.hz, c.kbps, c.channels, c.mode, c.chosen));
        EXPECT_EQ(r.t.err, "");
        EXPECT_EQ(r.rate_writes, std::vector<int>{c.reg8});
        EXPECT_EQ(finfo.prechannel, c.channels);
        EXPECT_EQ(finfo.presampfreq, c.hz);
        EXPECT_EQ(finfo.hasid3v2, 0);
        EXPECT_EQ(r.pauses, std::vector<unsigned>{500000});
    }
}

TEST(StreamInfo, AHeaderWithAReservedValueIsNoFrame) {
    // In front of a real 44.1 kHz stream the rate is the stream's; alone,
    // the bytes are described as they are and the rate is left alone.
    const struct {
        unsigned char b[4];
        const char* version_layer;
        int hz, kbps;
    } cases[] = {
        {{0xFF, 0xFB, 0x9C, 0x64}, "MPEG1/t Layer3", 0, 128},          // reserved frequency
        {{0xFF, 0xEB, 0x90, 0x64}, "Undefined/t Layer3", 44100, 128},  // reserved version
        {{0xFF, 0xF9, 0x90, 0x64}, "MPEG1/t Undefined", 44100, 288},   // reserved layer
        {{0xFF, 0xFB, 0xF0, 0x64}, "MPEG1/t Layer3", 44100, 0},        // forbidden bit rate
    };
    bytes frame = with_zeros({0xFF, 0xFB, 0x90, 0x64}, 417 - 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version_layer + std::string(" ") + std::to_string(c.hz));
        bytes song = with_zeros({c.b[0], c.b[1], c.b[2], c.b[3]}, 100);
        for (int i = 0; i < 3; ++i) song.insert(song.end(), frame.begin(), frame.end());
        const std::string real = temp_file("reserved.mp3", with_zeros(song, 2000));
        const info_run r = run_info(real);
        EXPECT_EQ(r.t.out,
                  description(real, "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100));
        EXPECT_EQ(r.t.err, "");
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});

        const std::string alone =
            temp_file("alone.mp3", with_zeros({c.b[0], c.b[1], c.b[2], c.b[3]}, 2000));
        const info_run a = run_info(alone);
        EXPECT_EQ(a.t.out, header_lines(alone, c.version_layer, c.hz, c.kbps, 2, "Joint Stereo"));
        EXPECT_EQ(a.t.err, "No frame header found in " + alone + ", sample rate left as it was\n");
        EXPECT_EQ(a.rate_writes, std::vector<int>{});
    }
}

struct tag_case {
    unsigned char size[4];
    uint32_t start;
};

TEST(StreamInfo, FindsTheFirstHeaderAfterAnId3v2Tag) {
    const tag_case cases[] = {
        {{0x00, 0x00, 0x02, 0x01}, 267},
        {{0x00, 0x01, 0x00, 0x00}, 16394},
        {{0x00, 0x00, 0x00, 0x00}, 10},
        {{0x80, 0x80, 0x82, 0x81}, 267},  // bit 7 of each size byte is not part of the size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const bytes head = id3v2_header(c.size);
        EXPECT_EQ(id3v2_audio_start(head.data(), head.size()), c.start);

        // The MPEG-2 header sits exactly at the computed offset; nothing else
        // in the file looks like a frame, so any other offset finds nothing.
        bytes file = with_zeros(head, c.start - head.size());
        file.insert(file.end(), {0xFF, 0xF3, 0x84, 0xC4});
        file = with_zeros(file, 600);
        const std::string path = temp_file("tagged.mp3", file);
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out,
                  description(path, "MPEG2/t Layer3", 24000, 64, 1, "Single Channel", 48000));
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x02});
        EXPECT_EQ(finfo.hasid3v2, 1);
    }
    const unsigned char id3[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1};
    EXPECT_EQ(id3v2_audio_start(id3, 9), 0u) << "a cut tag header is not a tag";
    const unsigned char not_id3[10] = {'I', 'D', '4', 3, 0, 0, 0, 0, 2, 1};
    EXPECT_EQ(id3v2_audio_start(not_id3, 10), 0u);
}

TEST(StreamInfo, CopiesTheLastBytesAsTagFieldsWithoutLookingForTag) {
    bytes file = with_zeros({0xFF, 0xFB, 0x90, 0x64}, 996);
    char area[128];
    memset(area, 0, sizeof area);
    memcpy(area, "XYZ", 3);                                  // not "TAG"
    memcpy(area + 3, "Title that fills all 30 chars!", 30);  // no NUL inside the field
    memcpy(area + 33, "Artist", 6);
    memcpy(area + 63, "Album name", 10);
    memcpy(area + 93, "19991231", 8);  // year runs into the comment
    file.insert(file.end(), area, area + sizeof area);
    const std::string path = temp_file("tag.mp3", file);
    run_info(path);
    EXPECT_STREQ(finfo.title, "Title that fills all 30 chars!");
    EXPECT_STREQ(finfo.artist, "Artist");
    EXPECT_STREQ(finfo.album, "Album name");
    EXPECT_STREQ(finfo.year, "1999");
    EXPECT_EQ(finfo.fname, path.c_str());
    EXPECT_EQ(finfo.length, 0u);
    EXPECT_EQ(finfo.hasid3v1, 0);
    EXPECT_EQ(finfo.isVBR, 0);
    EXPECT_EQ(finfo.isCBR, 0);
}

TEST(StreamInfo, ReadsTheTagsLameWrites) {
    run_info(media("id3v1.mp3"));
    EXPECT_STREQ(finfo.title, "A Title Of Exactly Thirty Char");
    EXPECT_STREQ(finfo.artist, "Some Artist");
    EXPECT_STREQ(finfo.album, "Some Album");
    EXPECT_STREQ(finfo.year, "2024");
    EXPECT_EQ(finfo.hasid3v2, 0);

    // Without an ID3v1 tag the last 128 bytes are audio, read as text all
    // the same.
    const info_run r = run_info(media("id3v2_text.mp3"));
    EXPECT_EQ(finfo.hasid3v2, 1);
    const bytes file = file_bytes(media("id3v2_text.mp3"));
    std::string title(file.end() - 125, file.end() - 95);
    title.resize(strnlen(title.c_str(), 30));
    EXPECT_EQ(finfo.title, title);
    EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});
}

TEST(StreamInfo, ShortFilesReadAsZeros) {
    // Under 128 bytes: the tag area stays zero.
    const info_run r = run_info(media("under128.mp3"));
    EXPECT_STREQ(finfo.title, "");
    EXPECT_STREQ(finfo.year, "");
    EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});

    // Two bytes of sync: the rest of the header reads as zero bits.
    const std::string two = temp_file("two.mp3", {0xFF, 0xFB});
    const info_run t = run_info(two);
    EXPECT_EQ(t.t.out, description(two, "MPEG1/t Layer3", 44100, 0, 2, "Stereo", 44100));

    // A cut ID3v2 header: the size reads as zero and nothing follows, so the
    // all-zero word is described and no rate is chosen.
    const std::string cut = temp_file("cut.mp3", {'I', 'D', '3', 3});
    const info_run c = run_info(cut);
    EXPECT_EQ(c.t.out, header_lines(cut, "MPEG2.5/t Undefined", 11024, 0, 2, "Stereo"));
    EXPECT_EQ(c.rate_writes, std::vector<int>{});
    EXPECT_NE(c.t.err, "");
}

// Where the header offset holds no frame sync, the first header that another
// header follows at its frame length describes the stream.
TEST(StreamInfo, SearchesForTheFirstRealHeader) {
    const bytes frames = file_bytes(media("s44_128.mp3"));
    struct search_case {
        const char* what;
        bytes file;
        const char* err;
    };
    const unsigned char ten[4] = {0, 0, 0, 10};
    bytes after_tag = id3v2_header(ten);
    after_tag = with_zeros(after_tag, 10 + 700);  // the tag, then zeros past its end
    after_tag.insert(after_tag.end(), frames.begin(), frames.end());

    bytes chance_sync = {0x00, 0x11};  // junk holding a header that no header follows
    chance_sync.insert(chance_sync.end(), {0xFF, 0xF3, 0x84, 0xC4, 0x01, 0x02});
    chance_sync = with_zeros(chance_sync, 300);
    chance_sync.insert(chance_sync.end(), frames.begin(), frames.end());

    bytes ff_first = {0xFF, 0x00, 0x12};  // 0xFF, but not the sync bits
    ff_first = with_zeros(ff_first, 50);
    ff_first.insert(ff_first.end(), frames.begin(), frames.end());

    const search_case cases[] = {
        {"zeros after the tag", after_tag, ""},
        {"junk with a chance sync", chance_sync, "Lost synchronization illegal mp3file\n"},
        {"0xFF without the sync bits", ff_first, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_file("search.mp3", c.file);
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out,
                  description(path, "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100));
        EXPECT_EQ(r.t.err, c.err);
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});
    }

    for (const char* name : {"padded.mp3", "junk.mp3"}) {
        SCOPED_TRACE(name);
        const info_run r = run_info(media(name));
        EXPECT_EQ(r.t.out,
                  description(media(name), "MPEG1/t Layer3", 44100, 128, 2, "Joint Stereo", 44100));
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});
    }
}

TEST(StreamInfo, WithoutAnyFrameDescribesTheBytesAsTheyAreAndKeepsTheRate) {
    // The description and its pause stay; only the rate is not chosen from
    // bytes that are no header. With no header read the word is all zero.
    struct none_case {
        const char* what;
        bytes file;
        std::string err_start;
        std::string version_layer;
        int hz, kbps;
        std::string mode;
    };
    const none_case cases[] = {
        {"zeros only", with_zeros({}, 3000), "Lost synchronization illegal mp3file\n",
         "MPEG2.5/t Undefined", 11024, 0, "Stereo"},
        // The bytes at the tag's end are 00 FF FB 90: version 3, layer 3,
        // bit-rate index 15, frequency index 2, dual channel.
        {"a lone header",
         with_zeros({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0xFB, 0x90, 0x64}, 900), "",
         "MPEG1/t Layer1", 32000, 0, "Double Channel"},
        {"zeros past several search windows", with_zeros({}, 3 * kMp3SearchWindow + 5),
         "Lost synchronization illegal mp3file\n", "MPEG2.5/t Undefined", 11024, 0, "Stereo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp_file("none.mp3", c.file);
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out, header_lines(path, c.version_layer, c.hz, c.kbps, 2, c.mode));
        EXPECT_EQ(r.t.err, c.err_start + "No frame header found in " + path +
                               ", sample rate left as it was\n");
        EXPECT_EQ(r.pauses, std::vector<unsigned>{500000});
        EXPECT_EQ(r.rate_writes, std::vector<int>{});
    }
}

// However much lies before the stream, the first real frame sets the rate:
// a 48 kHz stream after more than one search window of zeros or junk, with a
// 44.1 kHz setting left by the file before.
TEST(StreamInfo, SearchesTheWholeFileForTheFirstFrame) {
    const unsigned char ten[4] = {0, 0, 0, 10};
    const bytes frames = file_bytes(media("s48_192.mp3"));
    struct far_case {
        const char* what;
        bytes file;
        const char* err;
    };
    std::vector<far_case> cases;
    for (const size_t zeros : {size_t(kMp3SearchWindow) - 2, size_t(kMp3SearchWindow) + 1,
                               3 * size_t(kMp3SearchWindow) + 77}) {
        bytes f = with_zeros(id3v2_header(ten), 10 + zeros);
        f.insert(f.end(), frames.begin(), frames.end());
        cases.push_back({"zeros after the tag", f, ""});
    }
    bytes junk(200000);
    uint32_t x = 20240611;
    for (auto& b : junk) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 24);
    junk[0] = 0;
    junk.insert(junk.end(), frames.begin(), frames.end());
    cases.push_back({"random junk", junk, "Lost synchronization illegal mp3file\n"});

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.file.size()));
        const std::string path = temp_file("far.mp3", c.file);
        (void)run_info(media("s44_128.mp3"));  // the codec at 44.1 kHz
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out,
                  description(path, "MPEG1/t Layer3", 48000, 192, 2, "Joint Stereo", 48000));
        EXPECT_EQ(r.t.err, c.err);
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x02});
    }
    const info_run r = run_info(media("padded_far.mp3"));
    EXPECT_EQ(r.rate_writes, std::vector<int>{0x02});
}

// Free format (bit-rate index 0): the rate the first frame's length gives,
// whether the stream starts where expected or is found by the search.
TEST(StreamInfo, DescribesAFreeFormatStreamByItsFrameLength) {
    const bytes free = file_bytes(media("free400.mp3"));
    ASSERT_EQ(free[2] >> 4, 0) << "not free format";
    const unsigned char ten[4] = {0, 0, 0, 10};
    bytes after_zeros = with_zeros(id3v2_header(ten), 10 + 3000);
    after_zeros.insert(after_zeros.end(), free.begin(), free.end());
    for (const std::string& path : {media("free400.mp3"), temp_file("free.mp3", after_zeros)}) {
        SCOPED_TRACE(path);
        const info_run r = run_info(path);
        EXPECT_EQ(r.t.out,
                  description(path, "MPEG1/t Layer3", 44100, 400, 2, "Joint Stereo", 44100));
        EXPECT_EQ(r.rate_writes, std::vector<int>{0x22});
    }
    // The length the search finds: 144 * 400000 / 44100 bytes, or one more
    // with the padding bit.
    const uint32_t len = mp3_free_frame_length(free.data(), free.size(), true);
    EXPECT_EQ(len, 1306u + ((free[2] >> 1) & 1));
    EXPECT_EQ(mp3_free_kbps(free.data(), len), 400);
    EXPECT_EQ(mp3_find_frame(after_zeros.data(), after_zeros.size(), true), 10 + 10 + 3000);
    // A lone free-format header with nothing like it after it is no stream.
    const bytes lone = with_zeros({0xFF, 0xFB, 0x00, 0x44}, 5000);
    EXPECT_EQ(mp3_free_frame_length(lone.data(), lone.size(), true), 0u);
    EXPECT_EQ(mp3_find_frame(lone.data(), lone.size(), true), -1);
}

}  // namespace
