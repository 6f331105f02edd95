// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Video decoding: the decode loop, the picture-buffer pool, the pixel repack.

#include <cstdint>
#include <cstdio>

#include "video/display.h"
#include "video/repeat_gate.h"

// One slot of the decoder's picture-buffer pool.
struct mpeg_frame_buffer {
    uint8_t* buf[3];
    bool used;
};

inline constexpr int MPEG_POOL_SLOTS = 5;

mpeg_frame_buffer* get_fbuf(mpeg_frame_buffer* fbuf);
void free_fbuf(mpeg_frame_buffer* fbuf);

// What the video thread carries from one pass to the next.
struct mpeg_thread_state {
    // Frame buffer for the next shown picture: the alternation goes on across
    // passes, so the first picture of a pass never lands in the buffer on
    // screen after a pass with an odd count of pictures.
    int nActiveFrame = 0;
    // Lines gated on the seam's clock (hw_now_ns: the board's time on the
    // virtual board, the monotonic clock on the board).
    repeat_gate refusal;      // a sequence too large for a frame buffer
    repeat_gate not_stream;   // a file that is no MPEG video stream this loop plays
    repeat_gate size_notice;  // pictures that are not 640x480
};

// What one pass did.
struct mpeg_pass {
    unsigned shown = 0;      // pictures shown
    unsigned period_us = 0;  // picture period of the last sequence header seen; 0: none
};

// One pass over the video file: decode, repack, double-buffer, then on the
// display the window step and the frame select.
// The file is a video elementary stream, fed as it is, or a program stream
// (.mpg, .vob), whose first MPEG video stream is fed. Anything else (a
// transport stream, a file that starts with no video start code, an empty
// file, one that cannot be read such as a folder) is refused with one line
// on standard error (gated by `state.not_stream`) and nothing is shown.
// At the end of the file the decoder is handed a sequence end code, so the
// pictures it still holds are shown too: every picture once, in order,
// except the B-pictures of an open group of pictures whose forward reference
// was never decoded (at the file's start or a new sequence's).
// Pictures that are not 640x480 are shown top-left in the frame, cropped or
// padded with black, with a notice line at most once per pass (gated by
// `state.size_notice`). A sequence too large for
// a frame buffer (or beyond 1920x1152) is refused with one line on standard
// error (gated by `state.refusal`); its pictures are skipped and the pass
// goes on with the next sequence header of the file.
mpeg_pass mpg_decode(FILE* mpgfile, const int ID, volatile uint32_t* frame0,
                     volatile uint32_t* frame1, const mpeg_display& display,
                     mpeg_thread_state& state);

// The wait after a pass that showed nothing, when no sequence header gave a
// picture period: 25 pictures a second.
inline constexpr unsigned MPEG_IDLE_PERIOD_US = 40000;
// After a pass that showed nothing (an empty or refused stream), waits one
// picture period through hw_usleep, so that the video thread does not spin
// over such a file; after a pass that showed pictures, does nothing.
void mpg_wait_if_idle(const mpeg_pass& pass);

// Monotonic clock in microseconds, wrapping at 2^32.
int32_t get_tick_count();
