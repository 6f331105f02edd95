// SPDX-License-Identifier: GPL-2.0-or-later
// The decoder's picture-buffer pool: five slots, the lowest free one is taken.

#include <cstdio>
#include <cstdlib>

#include "video/mpeg.h"

mpeg_frame_buffer* get_fbuf(mpeg_frame_buffer* fbuf) {
    for (int i = 0; i < MPEG_POOL_SLOTS; ++i) {
        if (!fbuf[i].used) {
            fbuf[i].used = true;
            return &fbuf[i];
        }
    }
    // The decoder holds at most five buffers at once; a sixth request means
    // the stream or the decoder is in a state this loop cannot follow.
    fprintf(stderr, "Could not find a free fbuf.\n");
    exit(1);
}

void free_fbuf(mpeg_frame_buffer* fbuf) {
    // `used` is left alone: only a refill at a sequence start clears it.
    for (int i = 0; i < MPEG_POOL_SLOTS; ++i) {
        free(fbuf[i].buf[0]);
        fbuf[i].buf[0] = nullptr;
    }
}
