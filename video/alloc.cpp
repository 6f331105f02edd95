// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/alloc.h"

#include <malloc.h>

namespace {
void* calloc_bytes(size_t bytes) {
    // The loop's blocks (read buffer, staging picture, pool buffers) are up
    // to a few megabytes and come and go with every pass and sequence.
    // glibc's moving mmap threshold puts them on the thread's heap after the
    // first release, where each calloc clears them again page by page; on a
    // stream that shows nothing, 25 passes a second, that was half a second
    // of system time in ten. A fixed threshold keeps them mapped afresh: zero
    // pages that cost nothing until touched.
    static const bool fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)fixed;
    return std::calloc(1, bytes);
}
}  // namespace

void* (*mpeg_calloc)(size_t bytes) = calloc_bytes;
