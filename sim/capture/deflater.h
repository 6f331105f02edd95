// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A zlib deflate stream made once and reset for each job, so that a long
// run's many small jobs allocate nothing.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct deflater {
    z_stream z{};
    bool ready = false;

    deflater() = default;
    deflater(const deflater&) = delete;
    deflater& operator=(const deflater&) = delete;
    ~deflater();
};

// `window_bits` and `strategy` as deflateInit2 takes them (negative bits for
// raw deflate). False when zlib could not make its state.
bool deflater_open(deflater& d, int level, int window_bits, int mem_level,
                   int strategy = Z_DEFAULT_STRATEGY);

// Deflates `n` bytes as a stream of their own and appends the result to
// `out`. With `sync` the stream is left open and byte-aligned (zlib's sync
// flush), so that more deflate blocks may follow it; without, it is
// finished. False when zlib failed.
bool deflater_run(deflater& d, const uint8_t* in, size_t n, bool sync, std::vector<uint8_t>& out);

}  // namespace sim
