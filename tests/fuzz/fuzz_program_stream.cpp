// SPDX-License-Identifier: GPL-2.0-or-later
// The program stream demultiplexer on any bytes. Beyond not crashing: it
// never gives more bytes than it was given, and reading the input in pieces
// (of a size the input's last byte chooses) gives what reading it whole
// gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "video/program_stream.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    (void)classify_stream(input);
    const std::vector<uint8_t> whole = ps_video_bytes(input);
    check(whole.size() <= size);

    const size_t piece = size ? 1 + size_t{data[size - 1]} * 37 : 1;
    ps_demux d;
    std::vector<uint8_t> out;
    for (size_t at = 0; at < size; at += piece)
        ps_demux_push(d, input.subspan(at, std::min(piece, size - at)), out);
    ps_demux_end(d, out);
    check(out == whole);
    check(d.pending.empty());
    return 0;
}
