// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The chunk list of a RIFF/WAVE file: which format the `fmt ` chunk gives and
// which bytes the `data` chunk holds. Tools put other chunks anywhere (LIST
// before the data for metadata, cue or LIST after it, JUNK for alignment),
// so the chunks are walked rather than read at fixed offsets.
//
// The walk is a pure function over bytes, so that it can be driven by the
// player's reads and by a fuzzer alike. It can stop and ask for the bytes
// at a later offset, so that the player never needs to hold a large chunk
// it skips.

#include <cstdint>
#include <span>

// Format codes of the fmt chunk.
inline constexpr uint16_t kWavFormatPcm = 0x0001;
inline constexpr uint16_t kWavFormatExtensible = 0xFFFE;

struct wav_format {
    uint16_t format_tag;  // as written; for WAVE_FORMAT_EXTENSIBLE see `subformat`
    uint16_t subformat;   // the code of an extensible format's subformat GUID; 0 if none
    uint16_t channels;
    uint32_t rate;       // samples per second
    uint32_t byte_rate;  // bytes per second, as written
    uint16_t block_align;
    uint16_t bits;  // bits of one sample's container
};

enum class wav_walk_status {
    done,        // fmt and data both found
    need_bytes,  // call again with bytes of the file from `next` on
    no_fmt,      // the file ends before a complete fmt chunk
    no_data,     // the file ends before a data chunk
};

struct wav_layout {
    bool big_endian = false;  // RIFX: every field and sample big-endian
    bool has_fmt = false;
    wav_format fmt{};
    bool has_data = false;
    uint64_t data_offset = 0;  // first byte of the sound data
    uint64_t data_length = 0;  // its length, cut at the end of the file
    uint64_t next = 12;        // file offset of the next chunk header to look at
    wav_walk_status status = wav_walk_status::need_bytes;
};

// The bytes past `next` that one step may need: a chunk header and the part
// of an extensible fmt body that is read.
inline constexpr uint64_t kWavStepBytes = 8 + 40;

// A walk of a file whose first four bytes are `riff` ("RIFF"; "RIFX" for a
// big-endian file).
wav_layout wav_walk_start(const unsigned char riff[4]);

// Walks on from `w.next` over the chunks whose headers (and fmt body) lie
// in `bytes`, which hold the file from offset `at` on. `file_size` is the
// length of the whole file: chunks that claim more are cut there.
wav_layout wav_walk(wav_layout w, std::span<const unsigned char> bytes, uint64_t at,
                    uint64_t file_size);

// The whole walk over a file held in memory.
wav_layout wav_walk_bytes(std::span<const unsigned char> file);

// True for PCM: the plain format code or an extensible format whose
// subformat is PCM.
constexpr bool wav_is_pcm(const wav_format& f) {
    return f.format_tag == kWavFormatPcm ||
           (f.format_tag == kWavFormatExtensible && f.subformat == kWavFormatPcm);
}
