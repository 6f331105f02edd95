// SPDX-License-Identifier: GPL-2.0-or-later
// Frame header validation and the bounded search for the first frame.

#include "audio/mp3_frame_search.h"

#include <array>
#include <cstring>

#include "audio/mp3_tables.h"

namespace {

// Recognises MPEG audio frame headers and finds the first believable one in a byte range.
// mp3_find_frame tries each offset in turn: a header with a tabled bit rate gives its frame length
// by arithmetic, while a free-format one has it measured by mp3_free_frame_length from the spacing
// of headers. No state is kept, and the functions that take only a pointer check no bounds, so
// callers must supply the header bytes.
struct fields {
    unsigned version, layer, bitrate, freq, padding;
};

fields fields_of(const unsigned char* p) {
    return {(p[1] >> 3) & 3u, (p[1] >> 1) & 3u, (p[2] >> 4) & 15u, (p[2] >> 2) & 3u,
            (p[2] >> 1) & 1u};
}

// Bit rate and padding are left out because they may change from frame to frame within one stream.
bool same_stream(const unsigned char* a, const unsigned char* b) {
    const fields x = fields_of(a), y = fields_of(b);
    return x.version == y.version && x.layer == y.layer && x.freq == y.freq;
}

bool legal_except_bitrate(const fields& f) {
    return f.version != 1 && f.layer != 0 && f.freq != 3;
}

// The end of the file, or an ID3v1 tag that ends it, at `at`.
bool stream_ends_at(const unsigned char* p, size_t n, size_t at, bool ends_file) {
    // A frame cut short puts `at` beyond `n` and fails both tests; the tag is compared only when
    // exactly 128 bytes remain.
    return ends_file && (at == n || (at + 128 == n && memcmp(p + at, "TAG", 3) == 0));
}

bool free_header_at(const unsigned char* p, size_t n, size_t at) {
    return at + 4 <= n && mp3_is_free_format(p + at) && same_stream(p, p + at);
}

}  // namespace

bool mp3_has_sync(const unsigned char* p) {
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0;
}

bool mp3_header_legal(const unsigned char* p) {
    if (!mp3_has_sync(p)) return false;
    const fields f = fields_of(p);
    return legal_except_bitrate(f) && f.bitrate != 15;
}

uint32_t mp3_frame_length(const unsigned char* p) {
    if (!mp3_has_sync(p)) return 0;
    const fields f = fields_of(p);
    // These tests must precede the division: frequency index 3 has a table rate of 0.
    if (f.version == 1 || f.layer == 0 || f.bitrate == 0 || f.bitrate == 15 || f.freq == 3)
        return 0;
    const mp3_header_rates rates = mp3_rates_of(f.version, f.layer, f.bitrate, f.freq);
    const bool mpeg1 = f.version == 3;
    const uint32_t bps = uint32_t(rates.brate) * 1000;
    const auto hz = uint32_t(rates.truefreq);
    if (f.layer == 3) return (12 * bps / hz + f.padding) * 4;
    const uint32_t slots = (f.layer == 1 && !mpeg1) ? 72 : 144;
    // Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 padded.
    return slots * bps / hz + f.padding;
}

bool mp3_is_free_format(const unsigned char* p) {
    if (!mp3_has_sync(p)) return false;
    const fields f = fields_of(p);
    return f.bitrate == 0 && legal_except_bitrate(f);
}

uint32_t mp3_free_frame_length(const unsigned char* p, size_t n, bool ends_file) {
    if (!mp3_is_free_format(p)) return 0;
    // The padding bit of each frame adds one slot (four bytes in Layer I).
    const size_t slot = fields_of(p).layer == 3 ? 4 : 1;
    for (size_t len = 5; len <= kMp3MaxFreeFrame && len + 4 <= n; ++len) {
        if (!free_header_at(p, n, len)) continue;
        if (len < slot * fields_of(p).padding) continue;
        // `len` includes the first frame's own padding, so that is swapped for the second's: a
        // padded 418 followed by an unpadded frame puts the third header at 418 + 417 = 835.
        const size_t second = len - slot * fields_of(p).padding + slot * fields_of(p + len).padding;
        if (free_header_at(p, n, len + second) || stream_ends_at(p, n, len + second, ends_file))
            return static_cast<uint32_t>(len);
    }
    return 0;
}

int32_t mp3_free_kbps(const unsigned char* p, uint32_t length) {
    const fields f = fields_of(p);
    const bool mpeg1 = f.version == 3;
    const auto hz = uint32_t(mp3_rates_of(f.version, f.layer, f.bitrate, f.freq).truefreq);
    if (hz == 0 || length == 0) return 0;
    if (f.layer == 3) return static_cast<int32_t>(hz * (length - 4 * f.padding + 4) / 48 / 4000);
    const uint32_t slots = (f.layer == 1 && !mpeg1) ? 72 : 144;
    // Adding 1 offsets the truncation in the frame length: 417 bytes at 44100 Hz gives 128, where
    // without it the result would be 127.
    return static_cast<int32_t>(hz * (length - f.padding + 1) / slots / 1000);
}

long mp3_find_frame(const unsigned char* p, size_t n, bool ends_file) {
    for (size_t i = 0; i + 4 <= n; ++i) {
        const uint32_t len = mp3_frame_length(p + i);
        if (len == 0) {
            // Zero also means an invalid header, which mp3_free_frame_length rejects itself.
            if (mp3_free_frame_length(p + i, n - i, ends_file) != 0) return static_cast<long>(i);
            continue;
        }
        const size_t next = i + len;
        if (next + 4 <= n && mp3_frame_length(p + next) != 0 && same_stream(p + i, p + next))
            return static_cast<long>(i);
        if (stream_ends_at(p, n, next, ends_file)) return static_cast<long>(i);
    }
    return -1;
}
