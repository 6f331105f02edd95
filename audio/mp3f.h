// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// MP3 stream information and playback.

#include <cstdint>
#include <cstdio>

#include <mad.h>

// --- Stream information ---------------------------------------------------

// The first 10 bytes of a file that carries an ID3v2 tag.
typedef struct {
    unsigned char header[3];  // "ID3"
    unsigned char ver;
    unsigned char rever;
    unsigned char flag;
    unsigned char size[4];  // syncsafe: 7 bits per byte, most significant first
} id3v2h;

// The last 128 bytes of the file, taken as an ID3v1 tag whether or not they
// begin with TAG.
typedef union {
    struct {
        char header[3];
        char title[30];
        char artist[30];
        char album[30];
        char year[4];
        char comment[28];
        char reserve;
        char track;
        char genre;
    } pack;
    char val[128];
} id3v1;
static_assert(sizeof(id3v1) == 128);

// An MPEG audio frame header. `ival` holds the four header bytes with the
// first byte in the most significant 8 bits; the fields are declared from
// the least significant bit up (as GCC lays out bit-fields on little-endian
// targets, the board's and the PC's), so `sync` is the top 11 bits.
typedef union mp3frameheader {
    uint32_t ival;
    struct {
        unsigned emphasis : 2;
        unsigned original : 1;
        unsigned copyright : 1;
        unsigned modex : 2;
        unsigned channelmode : 2;
        unsigned prvate : 1;
        unsigned padding : 1;
        unsigned samp_freq : 2;
        unsigned bitrate : 4;
        unsigned errp : 1;
        unsigned layer : 2;
        unsigned version : 2;
        unsigned sync : 11;
    } bitpack;
} frameh;
static_assert(sizeof(frameh) == 4);

typedef struct {
    const char* fname;  // the name passed to getmp3finfo, not copied
    uint32_t length;    // not filled
    char artist[31];
    char title[31];
    char album[31];
    char year[5];
    uint8_t hasid3v2;
    uint8_t hasid3v1;      // not filled
    uint8_t isVBR;         // not filled
    uint8_t isCBR;         // not filled
    int32_t prechannel;    // channel count of the first frame
    int32_t presampfreq;   // sampling frequency of the first frame, Hz, as printed
    int32_t truesampfreq;  // the first frame's true rate (11025 where 11024 is printed)
    int32_t dacsampfreq;   // the codec rate set for the file; 0 when none was set
    uint8_t resample;      // the samples are resampled from truesampfreq to dacsampfreq
    int32_t freekbps;      // free format: the rate the first frame's length gives; else 0
    frameh* firstfh;       // the reader's own copy; valid only inside getmp3finfo
} mp3finfo, *pmp3finfo;

// Describes the file read last.
extern mp3finfo finfo;

// Opens the file itself, fills finfo, prints the description and sets the
// codec rate from the first frame header. Always returns 0.
int getmp3finfo(const char* filename);
// `oldval` holds the header bytes as read, the first in bits 0-7.
int bitremap(int oldval);
void ptnmodmp3fino(pmp3finfo pf);

// Where the audio of a file starts: just after its ID3v2 tag (10 header
// bytes plus the syncsafe size), or 0 when the first 10 bytes are not an
// ID3v2 tag header.
uint32_t id3v2_audio_start(const unsigned char head[10], size_t have);

// --- Decode and output ----------------------------------------------------

// The decoder is handed 1024 bytes at a time. A frame that does not fit
// with the decoder's guard bytes makes the buffer grow, up to a bound that
// holds the largest legal frame (2881 bytes) with room to spare; at the
// bound, a buffer the decoder cannot use loses its first byte instead.
inline constexpr uint32_t kMp3Refill = 1024;
inline constexpr uint32_t kMp3MaxBuffer = 4096;

// Input buffer record, one per playback.
struct buffer {
    FILE* fp;         // borrowed: the playback owns the stream
    uint32_t flen;    // file length
    uint32_t fpos;    // file position: bytes read so far, or where reading stopped
    uint32_t fbsize;  // valid bytes in fbuf, the length last handed to the decoder
    uint32_t fbcap;   // current refill size: kMp3Refill, grown up to kMp3MaxBuffer
    bool started;     // the decoder has been handed a buffer
    bool at_end;      // the file is exhausted: no byte is left to read
    bool guarded;     // the remaining bytes went out with the guard bytes
    // Borrowed: set when the file's rate is resampled to the codec's.
    struct mono_resampler* resampler;
    unsigned char fbuf[kMp3MaxBuffer + MAD_BUFFER_GUARD];
};
typedef buffer mp3fbuff;

void playamp3(const char* filename);
// Measures the open file into the record and pre-reads its first bytes,
// those just after an ID3v2 tag when the file begins with one.
void mp3_preread(mp3fbuff* b, FILE* fp);
int decode(mp3fbuff* mp3fp);
enum mad_flow input(void* data, struct mad_stream* stream);
enum mad_flow output(void* data, const struct mad_header* header, struct mad_pcm* pcm);
enum mad_flow error(void* data, struct mad_stream* stream, struct mad_frame* frame);
int scale(mad_fixed_t sample);
