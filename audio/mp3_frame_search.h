#pragma once
// Finding the first real frame header in bytes that do not begin with one:
// zero padding after a tag, junk before the first frame. A header counts
// only when another header of the same stream follows it at its frame
// length, so that a chance sync pattern in junk is not taken for the stream.

#include <cstddef>
#include <cstdint>

// How far past the expected header offset the search looks.
inline constexpr uint32_t kMp3SearchBound = 64 * 1024;
// The largest legal frame (MPEG-2.5 Layer II, 160 kbit/s at 8 kHz, padded).
inline constexpr uint32_t kMp3MaxFrame = 2881;

// True when the 11 sync bits are set.
bool mp3_has_sync(const unsigned char* p);
// Length in bytes of the frame a header starts, or 0 when the header cannot
// start a frame of known length: no sync, a reserved version, layer or
// frequency, free format, or the forbidden bit-rate index.
uint32_t mp3_frame_length(const unsigned char* p);

// Offset within `p[0..n)` of the first header followed by a matching one at
// its frame length, or -1. When `ends_file` is set, `p + n` is the end of
// the file, and a frame ending exactly there, or followed by an ID3v1 tag,
// counts too.
long mp3_find_frame(const unsigned char* p, size_t n, bool ends_file);
