#pragma once
// Video decoding: the decode loop, the picture-buffer pool, the pixel repack.

#include <cstdint>
#include <cstdio>

// One slot of the decoder's picture-buffer pool.
struct mpeg_frame_buffer {
    uint8_t* buf[3];
    bool used;
};

inline constexpr int MPEG_POOL_SLOTS = 5;

mpeg_frame_buffer* get_fbuf(mpeg_frame_buffer* fbuf);
void free_fbuf(mpeg_frame_buffer* fbuf);

// One pass over the video file: decode, repack, double-buffer, move, select.
void mpg_decode(FILE* mpgfile, const int ID, volatile uint32_t* frame0, volatile uint32_t* frame1);

// Monotonic clock in microseconds, wrapping at 2^32.
int32_t get_tick_count();
