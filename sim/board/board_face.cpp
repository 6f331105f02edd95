// SPDX-License-Identifier: GPL-2.0-or-later
// The board's side of the view's face: the view's reads of the models under
// their locks, and what it may ask of the run.

#include <cstring>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/capture/halve_pixels.h"
#include "sim/capture/mixer_rows.h"
#include "sim/capture/png_file.h"

namespace sim {

namespace {

virtual_board& board_of(void* ctx) {
    return *static_cast<virtual_board*>(ctx);
}

// The registers and the count of pictures; the caller holds the video
// side's lock.
void fill_picture(const video_side& v, board_picture& out) {
    out.mix = v.mix;
    out.fr = v.fr;
    out.pictures = v.pictures;
    out.shown_ns = v.picture_ns;
}

void read_registers(void* ctx, board_picture& out) {
    virtual_board& b = board_of(ctx);
    std::lock_guard lock(b.video_mu);
    fill_picture(b.video, out);
}

// The frame the reader scans now, kept; under the video side's lock, and
// the memory device's so that an unmap cannot pull the frame away.
void keep_scanned_frame(virtual_board& b) {
    std::lock_guard memory_lock(b.memdev_mu);
    keep_shown_frame(b.video, frame_reader_scan(b.video.fr, memdev_axi_memory(b.memdev)));
}

void keep_pictures(void* ctx, kept_size size) {
    virtual_board& b = board_of(ctx);
    std::lock_guard lock(b.video_mu);
    shown_frame& shown = b.video.shown;
    if (shown.kept && shown.size == size) return;
    shown.size = size;
    keep_scanned_frame(b);
}

// The registers and the frame they show, together: the frame as it was
// scanned at the last select, since the program may be rewriting the buffer
// by now. A reader set up anew since then (not what the programs do) is
// scanned at once.
void read_picture_locked(virtual_board& b, board_picture& out) {
    video_side& v = b.video;
    fill_picture(v, out);
    if (b.hold_picture_read) [[unlikely]]
        b.hold_picture_read();
    const shown_frame& shown = v.shown;
    if (!shown.kept || shown.fr_regs != v.fr.regs) keep_scanned_frame(b);
    out.width = shown.width;
    out.height = shown.height;
    out.pixels = shown.pixels;
    out.halved = shown.size == kept_size::halved;
}

void read_picture(void* ctx, board_picture& out) {
    virtual_board& b = board_of(ctx);
    std::lock_guard lock(b.video_mu);
    read_picture_locked(b, out);
}

void read_whole_picture(void* ctx, board_picture& out) {
    virtual_board& b = board_of(ctx);
    video_side& v = b.video;
    std::lock_guard lock(b.video_mu);
    if (!v.shown.kept || v.shown.size == kept_size::whole) {
        read_picture_locked(b, out);
        return;
    }
    fill_picture(v, out);
    std::lock_guard memory_lock(b.memdev_mu);
    const frame_view f = frame_reader_scan(v.fr, memdev_axi_memory(b.memdev));
    out.width = f.pixels ? f.width : 0;
    out.height = f.pixels ? f.height : 0;
    out.pixels = std::make_shared<const std::vector<uint8_t>>(
        f.pixels, f.pixels ? f.pixels + f.bytes() : nullptr);
    out.halved = false;
}

board_figures read_figures(void* ctx) {
    virtual_board& b = board_of(ctx);
    board_figures f;
    {
        std::lock_guard lock(b.audio_mu);
        f.pairs = b.audio.fifo.played;
        f.underruns = b.audio.fifo.underruns;
        f.pass_gaps = b.audio.fifo.pass_gaps;
        f.dac_lag_ns = audio_lag_ns(b.audio, b.clock);
        f.overruns = b.audio.fifo.overruns;
        f.chip_errors = b.audio.gave_up;
        f.dac_hz = b.audio.fifo.rate;
    }
    {
        std::lock_guard lock(b.video_mu);
        f.pictures = b.video.pictures;
    }
    f.board_ns = clock_latest(b.clock);
    f.paused = clock_paused(b.clock);
    f.guest_errors = b.guest_errors.load(std::memory_order_relaxed);
    f.bus_errors = b.bus_errors.load(std::memory_order_relaxed);
    return f;
}

int64_t board_time(void* ctx) {
    return clock_latest(board_of(ctx).clock);
}

bool paused(void* ctx) {
    return clock_paused(board_of(ctx).clock);
}

void set_paused(void* ctx, bool on) {
    clock_set_paused(board_of(ctx).clock, on);
}

uint32_t codec_hz(void* ctx) {
    virtual_board& b = board_of(ctx);
    std::lock_guard lock(b.audio_mu);
    return codec_dac_rate(b.audio.chip).hz;
}

void end_run(void* ctx) {
    virtual_board& b = board_of(ctx);
    b.window_closed.store(true);
    sem_post(&b.wake);
}

void file_failed(void* ctx, const std::string& file, const std::string& reason) {
    capture_error_log& e = board_of(ctx).capture_errors;
    std::lock_guard lock(e.mu);
    e.list.push_back({file, reason});
}

}  // namespace

void keep_shown_frame(video_side& v, const frame_view& scanned) {
    shown_frame& shown = v.shown;
    shown.kept = true;
    shown.fr_regs = v.fr.regs;
    shown.width = scanned.pixels ? scanned.width : 0;
    shown.height = scanned.pixels ? scanned.height : 0;
    // Under the video side's lock, where the view takes its reference: a
    // copy held by the board alone stays so until the lock is let go.
    if (!shown.pixels || shown.pixels.use_count() > 1) {
        std::swap(shown.pixels, shown.spare);
        if (!shown.pixels || shown.pixels.use_count() > 1)
            shown.pixels = std::make_shared<std::vector<uint8_t>>();
    }
    std::vector<uint8_t>& kept = *shown.pixels;
    if (shown.size == kept_size::whole) {
        kept.resize(scanned.pixels ? scanned.bytes() : 0);
        if (scanned.pixels) memcpy(kept.data(), scanned.pixels, scanned.bytes());
        return;
    }
    // At half size the window takes a quarter of the bytes, and reads them
    // from the copy this thread made rather than from the frame.
    const int w = shown.width / 2, h = shown.height / 2;
    kept.resize(size_t(w) * size_t(h) * 4);
    const size_t stride = size_t(shown.width) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* a = scanned.pixels + size_t(2 * y) * stride;
        halve_row_bgr0(a, a + stride, kept.data() + size_t(y) * size_t(w) * 4, w);
    }
}

board_face board_face_of(virtual_board& b) {
    board_face f;
    const board_settings& s = b.settings;
    f.settings = {.pace = s.pace,
                  .view = s.view,
                  .view_width = s.view_width,
                  .view_height = s.view_height,
                  .sound = s.sound,
                  .record = s.record,
                  .fps = s.fps,
                  .quiet = s.quiet,
                  .out = s.out};
    f.ctx = &b;
    f.read_registers = read_registers;
    f.keep_pictures = keep_pictures;
    f.read_picture = read_picture;
    f.read_whole_picture = read_whole_picture;
    f.read_figures = read_figures;
    f.board_time = board_time;
    f.paused = paused;
    f.set_paused = set_paused;
    f.codec_hz = codec_hz;
    f.end_run = end_run;
    f.file_failed = file_failed;
    f.compose = mixer_compose;
    f.compose_row = mixer_compose_row;
    f.write_png = png_write;
    return f;
}

}  // namespace sim
