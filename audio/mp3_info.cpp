// SPDX-License-Identifier: GPL-2.0-or-later
// MP3 stream information: tags, the first frame header, the description and
// the codec rate.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/mp3_frame_search.h"
#include "audio/mp3_tables.h"
#include "audio/mp3f.h"
#include "audio/rate_choice.h"
#include "common/file_handle.h"
#include "hw/pause.h"

mp3finfo finfo;

namespace {

// Copies a tag field up to its first NUL; `dst` is one longer than `n` and
// already zero, so it stays NUL-terminated.
void copy_field(char* dst, const char* src, size_t n) {
    for (size_t i = 0; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
}

int as_int(const unsigned char b[4]) {
    return static_cast<int>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                            uint32_t(b[3]) << 24);
}

uint32_t syncsafe(const unsigned char size[4]) {
    return uint32_t(size[0] & 0x7F) << 21 | uint32_t(size[1] & 0x7F) << 14 |
           uint32_t(size[2] & 0x7F) << 7 | uint32_t(size[3] & 0x7F);
}

// Reads `n` bytes, or what the file still has: the rest of `dst` is made
// zero, so a header or tag the file cuts short reads as zeros.
size_t read_or_zero(FILE* fp, void* dst, size_t n) {
    const size_t got = fread(dst, 1, n, fp);
    memset(static_cast<unsigned char*>(dst) + got, 0, n - got);
    return got;
}

long file_length(FILE* fp) {
    fseek(fp, 0, SEEK_END);
    return ftell(fp);
}

// The first frame header at or after `from`, to the end of the file. On
// success gives its offset.
bool search_header(FILE* fp, long from, long flen, long* found) {
    constexpr long kOverlap = 2 * long(kMp3MaxFreeFrame) + 8;
    std::vector<unsigned char> bytes(kMp3SearchWindow + kOverlap);
    for (long at = from; at < flen; at += long(kMp3SearchWindow)) {
        fseek(fp, at, SEEK_SET);
        const size_t got = fread(bytes.data(), 1, bytes.size(), fp);
        const bool last = at + static_cast<long>(got) >= flen || got < bytes.size();
        const long i = mp3_find_frame(bytes.data(), got, last);
        // A header past the window is looked at again with the bytes after it.
        if (i >= 0 && (last || i < long(kMp3SearchWindow))) {
            *found = at + i;
            return true;
        }
        if (last) break;
    }
    return false;
}

// The 4 bytes at `at` as read (the first in bits 0-7), and for a
// free-format header the bit rate its first frame's length gives (0 when
// no next header shows the length).
int read_header(FILE* fp, long at, long flen, int32_t* free_kbps) {
    std::vector<unsigned char> bytes(2 * kMp3MaxFreeFrame + 8, 0);
    fseek(fp, at, SEEK_SET);
    const size_t got = fread(bytes.data(), 1, bytes.size(), fp);
    *free_kbps = 0;
    if (got >= 4 && mp3_is_free_format(bytes.data())) {
        const bool ends = at + static_cast<long>(got) >= flen;
        *free_kbps = mp3_free_kbps(bytes.data(), mp3_free_frame_length(bytes.data(), got, ends));
    }
    return as_int(bytes.data());
}

}  // namespace

uint32_t id3v2_audio_start(const unsigned char head[10], size_t have) {
    if (have < 10 || memcmp(head, "ID3", 3) != 0) return 0;
    return syncsafe(head + 6) + 10;
}

int bitremap(int oldval) {
    // frameh keeps the first header byte in the top 8 bits of ival.
    return static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(oldval)));
}

namespace {

// The description of the header at pf->firstfh. Fills the channel count and
// both sampling frequencies (as printed and true) into the record.
void describe(pmp3finfo pf) {
    const auto& h = pf->firstfh->bitpack;
    const mp3_header_rates rates = mp3_rates_of(h.version, h.layer, h.bitrate, h.samp_freq);

    const int sampfreq = rates.sampfreq;
    const int truefreq = rates.truefreq;
    // Free format: the rate the first frame's length gives, where known.
    const int brate = h.bitrate == 0 && pf->freekbps > 0 ? pf->freekbps : rates.brate;
    const int channel = h.channelmode == 3 ? 1 : 2;
    pf->prechannel = channel;
    pf->presampfreq = sampfreq;
    pf->truesampfreq = truefreq;

    puts("\n===================================================");
    printf("File Name        : %s\n", pf->fname);
    hw_usleep(500000);
    puts("---------------------------------------------------");
    puts("First Frame info : ");
    printf("%s/t %s\n", versionp[h.version], layerp[h.layer]);
    printf("Sample Frequency : %dhz\nBit Rate         : %dkbps\n", sampfreq, brate);
    printf("Channel          : %d\nChanel mode      : %s\n", channel, channelmode[h.channelmode]);
}

}  // namespace

void ptnmodmp3fino(pmp3finfo pf) {
    describe(pf);
    const rate_plan plan = set_rate_for(pf->truesampfreq);
    pf->dacsampfreq = plan.row->hz;
    pf->resample = plan.resample;
}

int getmp3finfo(const char* filename) {
    id3v1 tag;
    memset(&tag, 0, sizeof tag);
    frameh header;
    header.ival = 0;  // what is described when no header could be read
    memset(&finfo, 0, sizeof finfo);
    finfo.fname = filename;

    unique_file fp = open_file(filename, "r");
    if (!fp) return 0;  // the caller has just opened it: nothing to describe

    id3v2h v2;
    memset(&v2, 0, sizeof v2);
    read_or_zero(fp.get(), v2.header, 3);

    long offset = -1;  // where the first header is expected; -1: nowhere
    if (memcmp(v2.header, "ID3", 3) == 0) {
        read_or_zero(fp.get(), &v2.ver, 1);
        read_or_zero(fp.get(), &v2.rever, 1);
        read_or_zero(fp.get(), &v2.flag, 1);
        read_or_zero(fp.get(), v2.size, 4);
        offset = static_cast<long>(syncsafe(v2.size)) + 10;
        finfo.hasid3v2 = 1;
    } else if (v2.header[0] == 0xFF) {
        offset = 0;
    } else {
        fputs("Lost synchronization illegal mp3file\n", stderr);
    }

    const long flen = file_length(fp.get());
    int raw = 0;
    bool found = false;
    long at = offset;
    if (offset >= 0) {
        unsigned char b[4];
        fseek(fp.get(), offset, SEEK_SET);
        read_or_zero(fp.get(), b, 4);
        raw = as_int(b);  // what is described when no header is found
        // A legal header where one is expected is taken as it is; one with
        // a reserved value is no frame (its rate would be none), and the
        // first real frame after it gives the rate.
        found = mp3_header_legal(b);
    }
    if (!found) found = search_header(fp.get(), offset < 0 ? 0 : offset, flen, &at);
    int32_t free_kbps = 0;
    if (found) raw = read_header(fp.get(), at, flen, &free_kbps);

    // A file too short to hold the tag area leaves it all zero.
    if (flen >= static_cast<long>(sizeof tag)) {
        fseek(fp.get(), -static_cast<long>(sizeof tag), SEEK_END);
        read_or_zero(fp.get(), tag.val, sizeof tag);
    }

    header.ival = static_cast<uint32_t>(bitremap(raw));
    copy_field(finfo.title, tag.pack.title, 30);
    copy_field(finfo.artist, tag.pack.artist, 30);
    copy_field(finfo.year, tag.pack.year, 4);
    copy_field(finfo.album, tag.pack.album, 30);
    finfo.firstfh = &header;
    finfo.freekbps = free_kbps;

    // Without a header the bytes read (or the all-zero word) are described
    // as they are, but no rate is chosen from them: the codec keeps the last
    // file's rate rather than one that junk happens to spell.
    if (found) {
        ptnmodmp3fino(&finfo);
    } else {
        describe(&finfo);
        fprintf(stderr, "No frame header found in %s, sample rate left as it was\n", filename);
    }

    finfo.firstfh = nullptr;  // it pointed into this frame
    return 0;
}
