// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board as the view sees it: what the status line, the live window, the
// sound and the recording read of a run and may ask of it, and the events
// of the board they hear of. The board fills it in (sim/board/board_face.cpp);
// the view knows nothing of the board behind it, and the board nothing of
// the view but the entry points at the end. The live module is handed the
// face by pointer: its layout is part of LIVE_MODULE_ABI.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/rgb_image.h"
#include "sim/models/effects.h"
#include "sim/models/faults.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"

namespace sim {

// A live part of the board (window, sound): on when asked, or by default
// when the pace and the host allow it.
enum class live_choice { automatic, off, on };

// What the settings ask of the view.
struct view_settings {
    board_pace pace = board_pace::realtime;
    live_choice view = live_choice::automatic;
    int view_width = 960, view_height = 540;
    live_choice sound = live_choice::automatic;
    std::string record;  // empty: no recording
    uint32_t fps = 25;
    bool quiet = false;
    std::string out;  // the capture folder
};

// What the mixer shows at a moment: the mixer's registers and the frame the
// reader scans, with the number of pictures shown so far.
struct board_picture {
    mixer mix;
    frame_reader fr;
    uint64_t pictures = 0;
    int64_t shown_ns = 0;       // board time the last picture was shown at
    int width = 0, height = 0;  // of layer 2's frame; 0 when nothing is scanned
    // BGR0, rows without gaps: the board's own copy from the select, shared
    // rather than copied again, and never written while it is shared.
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    // The pixels are the frame halved in both directions, (width / 2) x
    // (height / 2), as the window draws it at half size.
    bool halved = false;
    // The frame at its own size; none when the pixels are halved.
    frame_view layer2() const {
        return {width && pixels && !halved ? pixels->data() : nullptr, width, height};
    }
};

// The size the window draws layer 2's frame at, and so the one the board
// keeps it in at each select.
enum class kept_size : uint8_t { whole, halved };

// The run's figures at a moment.
struct board_figures {
    int64_t board_ns = 0;
    bool paused = false;
    uint64_t pictures = 0;
    uint64_t pairs = 0;  // sample pairs the DAC played
    uint32_t dac_hz = 0;
    uint64_t underruns = 0, overruns = 0;
    uint64_t pass_gaps = 0;    // pauses between passes, not underruns
    int64_t dac_lag_ns = 0;    // how far the DAC is behind board time now (real time)
    uint64_t chip_errors = 0;  // pushes after polls that all found the FIFO full
    uint64_t guest_errors = 0, bus_errors = 0;
};

struct board_face {
    view_settings settings;
    void* ctx = nullptr;  // the board, for the routines below
    // The registers (and the count of pictures), under the video side's
    // lock only.
    void (*read_registers)(void* ctx, board_picture& out) = nullptr;
    // From now on the frame the reader scans is copied at every select, in
    // the size given, for read_picture; the window asks for it as it opens,
    // before the program runs, and again when it draws at another size.
    void (*keep_pictures)(void* ctx, kept_size size) = nullptr;
    // The registers with the pixels of the frame they show, taken together
    // under the video side's lock: the picture the board shows now (the
    // frame as it was at the last select), in the size kept.
    void (*read_picture)(void* ctx, board_picture& out) = nullptr;
    // The same at the frame's own size (a snapshot, the control socket):
    // while the board keeps it halved, the frame as the reader scans it now.
    void (*read_whole_picture)(void* ctx, board_picture& out) = nullptr;
    board_figures (*read_figures)(void* ctx) = nullptr;
    // Board time now and whether it stands still: no lock taken.
    int64_t (*board_time)(void* ctx) = nullptr;
    bool (*paused)(void* ctx) = nullptr;
    void (*set_paused)(void* ctx, bool paused) = nullptr;
    // The DAC's rate as the codec is set now.
    uint32_t (*codec_hz)(void* ctx) = nullptr;
    // Ends the run as the window's close does ("end": "window").
    void (*end_run)(void* ctx) = nullptr;
    // A file of the view's own (the recording) could not be written: the
    // run ends with the capture-failure status and summary.json lists it.
    void (*file_failed)(void* ctx, const std::string& file, const std::string& reason) = nullptr;
    // The mixer's output picture as snapshots show it, and a picture
    // written as PNG (false, with errno set, when it could not be written
    // whole): the board's own code, so that the live module builds neither a
    // second time. They read nothing of the board.
    void (*compose)(const mixer& m, const frame_view& layer2, rgb_image& out) = nullptr;
    // One row of it, 1920 pixels of RGB at `row`.
    void (*compose_row)(const mixer& m, const frame_view& layer2, int y, uint8_t* row) = nullptr;
    bool (*write_png)(const std::string& path, const rgb_image& image) = nullptr;
};

// The board's events the view asks to hear of; a null one is not wanted.
struct view_events {
    void* ctx = nullptr;
    // The DAC took `n` pairs at `rate`, the first at board time `first_ns`
    // (called with the audio side held).
    void (*dac_play)(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate,
                     int64_t first_ns) = nullptr;
    // The DAC ran dry: `n` pairs of silence from `first_ns` on.
    void (*dac_silence)(void* ctx, uint64_t n, uint32_t rate, int64_t first_ns) = nullptr;
    // A picture shown at `t_ns` (called with the video side held).
    void (*picture)(void* ctx, const mixer& m, const frame_view& layer2, int64_t t_ns) = nullptr;
};

struct live_view;

// What the board calls. view_open starts what the settings ask for (by
// default in pace=realtime the window and the sound when the host can give
// them, or one line on stderr says why) and fills in `events`; null and
// `error` set when something asked for cannot be had. `face` and `events`
// outlive the view.
live_view* view_open(const board_face& face, view_events& events, std::string* error);
// Stops the window, the sound and the status line; the status line is
// cleared so that the end line starts a fresh line. Idempotent.
void view_stop(live_view* v);
// Finishes the recording with what it was given; later events are not
// recorded.
void view_finish(live_view* v);
void view_close(live_view* v);

}  // namespace sim
