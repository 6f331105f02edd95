// SPDX-License-Identifier: GPL-2.0-or-later
// One pass of the video: libmpeg2 decodes the file into pool buffers as
// packed RGB; each shown picture is repacked into the staging picture,
// copied into the frame buffer not on screen, the window takes one step and
// the frame reader is switched to the buffer just written.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "hw/clock.h"
#include "video/alloc.h"
#include "video/decoder.h"
#include "video/frame_copy.h"
#include "video/mpeg.h"
#include "video/program_stream.h"
#include "video/sequence_limits.h"
#include "video/stage.h"
#include "video/timing.h"

extern "C" {
#include <mpeg2dec/mpeg2convert.h>
}

namespace {

constexpr size_t buffer_size = 307200;
constexpr size_t nFrameSize = FRAME_BYTES;
constexpr int lent_at_sequence = 4;

// What the file holds, decided at its first read.
enum class input_form { undecided, elementary, program };

// Everything one call works with; it lives on the call's stack.
struct decode_pass {
    int ID;
    mpeg2dec_t* decoder;
    const mpeg2_info_t* info;
    mpeg_frame_buffer* fbuf;
    mpeg_frame_buffer* current_fbuf;
    uint8_t* pFrame_xRGB;
    volatile uint32_t* frame0;
    volatile uint32_t* frame1;
    const mpeg_display* display;
    mpeg_thread_state* state;
    mpeg_pass result;
    uint32_t time_start;
    bool bShowInfo;
    bool bSizeNoticeShown;
    bool bRefusalShown;
    picture_geometry geometry;
    // End of the input range last handed to the decoder.
    uint8_t* fed_end;
    input_form form;
    bool bFileRefused;
    bool bSequenceSeen;  // a sequence header was decoded in this pass
    // A program stream's video bytes, taken out of each read.
    ps_demux demux;
    std::vector<uint8_t> video;
    // Reference pictures (I, P) decoded since the sequence started, and
    // whether the group of pictures that holds the current one is closed.
    unsigned references;
    bool closed_gop;
    // A B-picture decoded without its forward reference, until it is due.
    const mpeg2_picture_t* unseen;
};

// Releases the pool's picture buffers however the call ends.
struct pool_release {
    mpeg_frame_buffer* fbuf;
    ~pool_release() { free_fbuf(fbuf); }
};

void feed(decode_pass& p, uint8_t* start, uint8_t* end) {
    mpeg2_buffer(p.decoder, start, end);
    p.fed_end = end;
}

// Makes the decoder forget its sequence and look for the next sequence
// header in the input it has not used yet. After this no picture is decoded
// until a sequence start has lent it new buffers.
void restart_at_next_sequence(decode_pass& p) {
    const int unused = mpeg2_getpos(p.decoder);
    mpeg2_reset(p.decoder, 1);
    feed(p, p.fed_end - unused, p.fed_end);
}

// The seam's clock in microseconds, for the repeat gates.
uint64_t now_us() {
    return static_cast<uint64_t>(hw_now_ns() / 1000);
}

// `read_error`: errno of a first read that failed (a folder: EISDIR), or 0.
void refuse_file(decode_pass& p, stream_kind kind, int read_error) {
    p.bFileRefused = true;
    if (!repeat_gate_open(p.state->not_stream, now_us())) return;
    if (read_error != 0)
        fprintf(stderr, "[FRAME %d] refused the video file: it cannot be read (%s)\n", p.ID,
                strerror(read_error));
    else if (kind == stream_kind::empty)
        fprintf(stderr, "[FRAME %d] refused the video file: it is empty\n", p.ID);
    else if (kind == stream_kind::transport)
        fprintf(stderr,
                "[FRAME %d] refused the video file: it is an MPEG transport stream; only MPEG-1/2 "
                "video elementary streams and program streams play\n",
                p.ID);
    else
        fprintf(stderr,
                "[FRAME %d] refused the video file: neither an MPEG-1/2 video elementary stream "
                "nor a program stream\n",
                p.ID);
}

// Reads the next stretch of video and hands it to the decoder: the file's
// bytes as they are, or a program stream's video bytes. Returns its size;
// 0 at the end of the input, or when the first read shows a file this loop
// does not play.
size_t read_video(decode_pass& p, FILE* mpgfile, uint8_t* buffer) {
    for (;;) {
        const size_t got = fread(buffer, 1, buffer_size, mpgfile);
        if (p.form == input_form::undecided) {
            const stream_kind kind = classify_stream({buffer, got});
            if (kind != stream_kind::program && kind != stream_kind::elementary) {
                refuse_file(p, kind, got == 0 && ferror(mpgfile) ? errno : 0);
                return 0;
            }
            p.form = kind == stream_kind::program ? input_form::program : input_form::elementary;
        }
        if (p.form == input_form::elementary) {
            if (got > 0) feed(p, buffer, buffer + got);
            return got;
        }
        p.video.clear();
        if (got > 0)
            ps_demux_push(p.demux, {buffer, got}, p.video);
        else
            ps_demux_end(p.demux, p.video);
        if (!p.video.empty()) {
            feed(p, p.video.data(), p.video.data() + p.video.size());
            return p.video.size();
        }
        if (got == 0) return 0;
        // A stretch of other streams only: read on.
    }
}

void lend(decode_pass& p) {
    p.current_fbuf = get_fbuf(p.fbuf);
    mpeg2_set_buf(p.decoder, p.current_fbuf->buf, p.current_fbuf);
}

// An open group of pictures begins with B-pictures that predict from the
// picture before its I-picture. At the file's start, or once a new sequence
// has dropped the decoder's references, that picture was never decoded: the
// decoder would predict from an empty buffer and hand out green blocks. Such
// a picture is decoded (the decoder's order needs it) but not shown.
void on_picture_start(decode_pass& p) {
    lend(p);
    const mpeg2_picture_t* picture = p.info->current_picture;
    if (!picture) return;
    if ((picture->flags & PIC_MASK_CODING_TYPE) != PIC_FLAG_CODING_TYPE_B) {
        ++p.references;
        return;
    }
    p.unseen = p.references < 2 && !p.closed_gop ? picture : nullptr;
}

void on_sequence(decode_pass& p) {
    p.references = 0;
    const mpeg2_sequence_t* seq = p.info->sequence;
    // frame_period counts a 27 MHz clock.
    if (seq->frame_period != 0) p.result.period_us = seq->frame_period / 27;
    if (!sequence_fits(seq->width, seq->height) || seq->picture_width == 0 ||
        seq->picture_height == 0) {
        // Refused: no buffer is allocated or lent for it, and its pictures
        // are skipped. The pass goes on with the next sequence of the file,
        // if there is one. At most once per pass, and the gate keeps a file
        // that loops for ever from printing it on every pass.
        if (!p.bRefusalShown && repeat_gate_open(p.state->refusal, now_us())) {
            fprintf(stderr,
                    "[FRAME %d] refused a sequence of %ux%u pictures (larger than %ux%u or a frame "
                    "buffer); its pictures are skipped\n",
                    p.ID, seq->picture_width, seq->picture_height, MPEG_MAX_WIDTH, MPEG_MAX_HEIGHT);
        }
        p.bRefusalShown = true;
        restart_at_next_sequence(p);
        return;
    }

    mpeg2_convert(p.decoder, mpeg2convert_rgb24, nullptr);
    mpeg2_custom_fbuf(p.decoder, 1);
    const int pixels = static_cast<int>(seq->width * seq->height);
    if (p.bShowInfo) {
        printf("[FRAME %d] state=STATE_SEQUENCE(%d), pixels=%d(%dx%d)\r\n", p.ID, STATE_SEQUENCE,
               pixels, static_cast<int>(seq->width), static_cast<int>(seq->height));
        p.bShowInfo = false;
    }
    // At most once per pass, and the gate keeps a short clip that loops for
    // ever from printing it on every pass.
    if ((seq->picture_width != FRAME_WIDTH || seq->picture_height != FRAME_HEIGHT) &&
        !p.bSizeNoticeShown) {
        if (repeat_gate_open(p.state->size_notice, now_us()))
            printf(
                "[FRAME %d] picture %ux%u is not %dx%d: shown top-left, cropped or padded with "
                "black\r\n",
                p.ID, seq->picture_width, seq->picture_height, FRAME_WIDTH, FRAME_HEIGHT);
        p.bSizeNoticeShown = true;
    }
    p.geometry = {seq->width, seq->height, seq->picture_width, seq->picture_height};

    for (int i = 0; i < MPEG_POOL_SLOTS; ++i) {
        mpeg_frame_buffer& slot = p.fbuf[i];
        free(slot.buf[0]);
        slot.buf[0] = static_cast<uint8_t*>(mpeg_calloc(static_cast<size_t>(pixels) * 3));
        if (!slot.buf[0]) {
            fprintf(stderr, "[FRAME %d] Could not allocate an output buffer 'fbuf[%d].buffer'.\n",
                    p.ID, i);
            exit(1);
        }
        slot.used = false;
    }
    for (int i = 0; i < lent_at_sequence; ++i) lend(p);
}

void show_picture(decode_pass& p, const uint8_t* rgb) {
    stage_picture(rgb, p.geometry, std::span<uint8_t, nFrameSize>(p.pFrame_xRGB, nFrameSize));
    const uint32_t time_decode_elapsed =
        tick_interval(get_tick_count(), static_cast<int32_t>(p.time_start));

    const uint32_t time_h2f_start = static_cast<uint32_t>(get_tick_count());
    // The frame buffers are plain memory to the frame reader: one block copy,
    // not a word-by-word volatile store.
    int& nActiveFrame = p.state->nActiveFrame;
    copy_to_frame(nActiveFrame == 0 ? p.frame0 : p.frame1, p.pFrame_xRGB, nFrameSize);
    const uint32_t time_h2f_elapsed =
        tick_interval(get_tick_count(), static_cast<int32_t>(time_h2f_start));
    if (time_h2f_elapsed != 0)
        printf("h2p rate=%.3fMB/s\r\n", h2p_rate(nFrameSize, time_h2f_elapsed));

    p.display->move(p.display->ctx);
    p.display->select_frame(p.display->ctx, nActiveFrame);
    nActiveFrame = nActiveFrame == 1 ? 0 : 1;
    ++p.result.shown;

    if (time_decode_elapsed != 0)
        printf("decode frame rate=%.3f\r\n", frame_rate(time_decode_elapsed));
    const uint32_t time_elapsed =
        tick_interval(get_tick_count(), static_cast<int32_t>(p.time_start));
    if (time_elapsed != 0) printf("total frame rate=%.3f\r\n", frame_rate(time_elapsed));
    p.time_start = static_cast<uint32_t>(get_tick_count());
}

void on_picture_finished(decode_pass& p, mpeg2_state_t state) {
    if (p.info->display_fbuf) {
        if (p.unseen && p.info->display_picture == p.unseen)
            p.unseen = nullptr;
        else
            show_picture(p, p.info->display_fbuf->buf[0]);
    }
    if (p.info->discard_fbuf)
        static_cast<mpeg_frame_buffer*>(p.info->discard_fbuf->id)->used = false;
    if (state == STATE_SLICE) return;

    // The decoder lets go of every buffer here: after STATE_END it decodes
    // nothing until a new sequence header, after STATE_INVALID_END the new
    // sequence follows at once. Either way the next STATE_SEQUENCE refills.
    free_fbuf(p.fbuf);
}

}  // namespace

mpeg_pass mpg_decode(FILE* mpgfile, const int ID, volatile uint32_t* frame0,
                     volatile uint32_t* frame1, const mpeg_display& display,
                     mpeg_thread_state& state) {
    mpeg_frame_buffer fbuf[MPEG_POOL_SLOTS] = {};

    const byte_block buffer(static_cast<unsigned char*>(mpeg_calloc(buffer_size)));
    if (!buffer) {
        printf("[FRAME %d] failed to allocation memory for 'buffer'\r\n", ID);
        return {};
    }
    const byte_block pFrame_xRGB(static_cast<unsigned char*>(mpeg_calloc(nFrameSize)));
    if (!pFrame_xRGB) {
        printf("[FRAME %d] failed to allocation memory for 'pFrame_xRGB'\r\n", ID);
        return {};
    }
    // Declared before the decoder, so that the pool's buffers are released
    // only once the decoder that may point into them is closed.
    const pool_release pool{fbuf};
    const decoder_handle decoder = open_decoder();
    if (!decoder) {
        fprintf(stderr, "[FRAME %d] Could not allocate a decoder object.\n", ID);
        exit(1);
    }

    decode_pass p{};
    p.ID = ID;
    p.decoder = decoder.get();
    p.info = mpeg2_info(p.decoder);
    p.fbuf = fbuf;
    p.pFrame_xRGB = pFrame_xRGB.get();
    p.frame0 = frame0;
    p.frame1 = frame1;
    p.display = &display;
    p.state = &state;
    p.bShowInfo = true;

    // At the end of the file the decoder still holds the last pictures in
    // display order; a sequence end code makes it hand them out.
    uint8_t sequence_end[4] = {0x00, 0x00, 0x01, 0xB7};
    bool bEndFed = false;
    size_t size = SIZE_MAX;
    p.time_start = static_cast<uint32_t>(get_tick_count());
    while (size != 0) {
        const mpeg2_state_t state = mpeg2_parse(p.decoder);
        switch (state) {
            case STATE_BUFFER:
                if (bEndFed) {
                    size = 0;
                    break;
                }
                size = read_video(p, mpgfile, buffer.get());
                if (size == 0 && !p.bFileRefused) {
                    feed(p, sequence_end, sequence_end + sizeof sequence_end);
                    bEndFed = true;
                    // Not 0 yet: the pass ends at the next STATE_BUFFER,
                    // once the decoder has used the end code.
                    size = sizeof sequence_end;
                }
                break;
            case STATE_SEQUENCE:
                p.bSequenceSeen = true;
                on_sequence(p);
                break;
            case STATE_GOP:
                p.closed_gop = p.info->gop && (p.info->gop->flags & GOP_FLAG_CLOSED_GOP) != 0;
                break;
            case STATE_PICTURE:
                on_picture_start(p);
                break;
            case STATE_SLICE:
            case STATE_END:
            case STATE_INVALID_END:
                on_picture_finished(p, state);
                break;
            default:
                break;
        }
    }
    // A file that starts like a stream but is too short to hold a whole
    // sequence header (or holds none) shows nothing: it says so, as a file
    // that is no stream at all does.
    if (!p.bFileRefused && !p.bSequenceSeen && repeat_gate_open(state.not_stream, now_us()))
        fprintf(stderr, "[FRAME %d] refused the video file: it holds no whole sequence header\n",
                ID);
    return p.result;
}
