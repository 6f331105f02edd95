// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The libmpeg2 decoder handle, owned.

#include <cstdint>
#include <memory>

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

struct decoder_closer {
    void operator()(mpeg2dec_t* d) const { mpeg2_close(d); }
};
using decoder_handle = std::unique_ptr<mpeg2dec_t, decoder_closer>;

// A new decoder (null when it cannot be allocated). Every allocation libmpeg2
// makes, for this decoder and any other, comes zero-filled: after an open GOP
// or a damaged stream its converter reads reference pictures that were never
// decoded, and zeros make what it reads the same on every run.
decoder_handle open_decoder();

// What open_decoder calls to make the decoder: mpeg2_init. A variable so that
// tests can make it fail.
extern mpeg2dec_t* (*mpeg_decoder_init)();
