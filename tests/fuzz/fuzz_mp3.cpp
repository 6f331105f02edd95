// SPDX-License-Identifier: GPL-2.0-or-later
// The MP3 player on any bytes: stream information (tags, the first frame
// header), decoding and output through the FIFO model.

#include <cstddef>
#include <cstdint>

#include "audio/mp3f.h"
#include "tests/fuzz/fuzz_board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_board board;
    fuzz_file file(data, size);
    playamp3(file.path.c_str());
    return 0;
}
