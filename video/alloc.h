// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Allocation of the decode loop's own buffers (read buffer, staging picture,
// pool picture buffers).

#include <cstddef>
#include <cstdlib>
#include <memory>

// Zero-filled, released with std::free, null on failure. Zero fill keeps
// pixels that no picture has written black and the same from run to run.
// A variable so that tests can make a given allocation fail.
extern void* (*mpeg_calloc)(size_t bytes);

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
// Owner of one block from mpeg_calloc.
using byte_block = std::unique_ptr<unsigned char[], free_deleter>;
