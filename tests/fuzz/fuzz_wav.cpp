// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV player on any bytes: header reading and playback through the
// FIFO model.

#include <cstddef>
#include <cstdint>

#include "audio/wavf.h"
#include "tests/fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_board board;
    fuzz_file file(data, size);
    playawav(file.path.c_str());
    return 0;
}
