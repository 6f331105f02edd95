// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What kind of file the video thread was given, and the demultiplexer that
// takes the first MPEG video stream out of a program stream (.mpg, .vob).
// Pure functions over bytes, so that tests and fuzzers can drive them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class stream_kind {
    empty,       // no bytes at all
    elementary,  // MPEG-1/2 video elementary stream (starts with a video start code)
    program,     // program stream (starts with a pack header, 00 00 01 BA)
    transport,   // transport stream (sync byte 0x47 every 188 bytes)
    unknown,     // anything else
};

// Decides from the first bytes of a file (the more the better: a transport
// stream is told by its second and third sync bytes).
stream_kind classify_stream(std::span<const uint8_t> head);

// A program stream read in pieces of any size.
struct ps_demux {
    std::vector<uint8_t> pending;  // the start of a unit that the next piece completes
    int video_id = -1;             // stream id of the first MPEG video stream (0xE0-0xEF)
};

// Appends to `out` the video bytes of every unit that is complete with
// `in`. Pack headers (MPEG-1 and MPEG-2 forms), system headers and packets
// of other streams are skipped; PES headers (MPEG-1 and MPEG-2 forms) are
// taken off. Bytes that are no unit are skipped up to the next start code.
void ps_demux_push(ps_demux& d, std::span<const uint8_t> in, std::vector<uint8_t>& out);
// At the end of the input: the video bytes of a last packet cut short.
void ps_demux_end(ps_demux& d, std::vector<uint8_t>& out);

// The whole input at once: push then end.
std::vector<uint8_t> ps_video_bytes(std::span<const uint8_t> ps);
