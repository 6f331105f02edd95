// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finding the first real frame header in bytes that do not begin with one:
// zero padding after a tag, junk before the first frame. A header counts
// only when another header of the same stream follows it at its frame
// length, so that a chance sync pattern in junk is not taken for the stream.

#include <cstddef>
#include <cstdint>

// The search reads the file in windows of this many bytes (plus the overlap
// a header near a window's end needs), to its end: tags and junk of any
// length are passed.
inline constexpr uint32_t kMp3SearchWindow = 64 * 1024;
// The largest legal frame (MPEG-2.5 Layer II, 160 kbit/s at 8 kHz, padded).
inline constexpr uint32_t kMp3MaxFrame = 2881;
// The largest free-format frame looked for: the decoder takes Layer III up to
// 640 kbit/s, 2880 bytes at 32 kHz; the bound leaves room for the other
// layers and rates.
inline constexpr uint32_t kMp3MaxFreeFrame = 4096;

// True when the 11 sync bits are set.
bool mp3_has_sync(const unsigned char* p);
// True when a header has the sync and no reserved or forbidden value
// (version, layer, sampling frequency, bit-rate index 15): one with such a
// value is no frame's, whatever follows it.
bool mp3_header_legal(const unsigned char* p);
// Length in bytes of the frame a header starts, or 0 when the header cannot
// start a frame of known length: no sync, a reserved version, layer or
// frequency, free format, or the forbidden bit-rate index.
uint32_t mp3_frame_length(const unsigned char* p);

// True for a free-format header (bit-rate index 0) whose other fields are
// legal.
bool mp3_is_free_format(const unsigned char* p);
// For a free-format header at p[0], the length of its frame: the distance
// to the next header of the same stream, confirmed by a third header at the
// same distance (give or take the padding byte) or by the end of the file
// (`ends_file`: `p + n` is the end of the file). 0 when there is none.
uint32_t mp3_free_frame_length(const unsigned char* p, size_t n, bool ends_file);
// The bit rate in kbit/s of a free-format stream whose first frame, from
// the header at `p`, is `length` bytes long (the decoder's own rounding).
int32_t mp3_free_kbps(const unsigned char* p, uint32_t length);

// Offset within `p[0..n)` of the first header followed by a matching one at
// its frame length, or -1. When `ends_file` is set, `p + n` is the end of
// the file, and a frame ending exactly there, or followed by an ID3v1 tag,
// counts too. A free-format frame's length is found as
// mp3_free_frame_length finds it.
long mp3_find_frame(const unsigned char* p, size_t n, bool ends_file);
