#pragma once
// Video decoding: the decode loop, the picture-buffer pool, the pixel repack.

#include <cstdint>
#include <cstdio>

#include "video/display.h"

// One slot of the decoder's picture-buffer pool.
struct mpeg_frame_buffer {
    uint8_t* buf[3];
    bool used;
};

inline constexpr int MPEG_POOL_SLOTS = 5;

mpeg_frame_buffer* get_fbuf(mpeg_frame_buffer* fbuf);
void free_fbuf(mpeg_frame_buffer* fbuf);

// One pass over the video file: decode, repack, double-buffer, then on the
// display the window step and the frame select.
// At the end of the file the decoder is handed a sequence end code, so the
// pictures it still holds are shown too: every picture once, in order.
// Pictures that are not 640x480 are shown top-left in the frame, cropped or
// padded with black, with one notice line per pass. A sequence too large for
// a frame buffer (or beyond 1920x1152) is refused with one line per pass on
// standard error; its pictures are skipped and the pass goes on with the
// next sequence header of the file.
void mpg_decode(FILE* mpgfile, const int ID, volatile uint32_t* frame0, volatile uint32_t* frame1,
                const mpeg_display& display);

// Monotonic clock in microseconds, wrapping at 2^32.
int32_t get_tick_count();
