// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A virtual board in the fuzzer's own process, made afresh for every input:
// fast pace, no snapshots, captures in a private folder that each board
// clears. The windows are mapped as the programs map them, the audio block
// pointers set and the codec started, so the players run as in a program.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {
struct virtual_board;
}

struct fuzz_board {
    sim::virtual_board* b = nullptr;
    int fd = -1;
    void* regs = nullptr;
    void* axi = nullptr;

    fuzz_board();
    ~fuzz_board();
    fuzz_board(const fuzz_board&) = delete;
    fuzz_board& operator=(const fuzz_board&) = delete;
};

// The input as a file the players can open by name: an anonymous memory
// file, named through /proc/self/fd. Closed by the destructor.
struct fuzz_file {
    int fd = -1;
    std::string path;

    fuzz_file(const uint8_t* data, size_t size);
    ~fuzz_file();
    fuzz_file(const fuzz_file&) = delete;
    fuzz_file& operator=(const fuzz_file&) = delete;
};
