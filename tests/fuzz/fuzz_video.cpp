// SPDX-License-Identifier: GPL-2.0-or-later
// The video decode loop on any bytes, one pass, over a display that only
// checks what it is asked to show.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "video/mpeg.h"

namespace {

constexpr size_t kFramePixels = 640 * 480;

void no_move(void*) {}

void check_select(void*, int nActiveFrame) {
    // Only the two frame buffers exist.
    if (nActiveFrame != 0 && nActiveFrame != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint32_t> frame0(kFramePixels), frame1(kFramePixels);
    // fmemopen refuses an empty buffer; an empty file is a file of its own.
    FILE* f = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : tmpfile();
    if (!f) return 0;
    const mpeg_display display{no_move, check_select, nullptr};
    mpeg_thread_state state;
    mpg_decode(f, 0, frame0.data(), frame1.data(), display, state);
    fclose(f);
    return 0;
}
