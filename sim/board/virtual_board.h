// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The virtual board: the device models on a bus, the memory device, pacing,
// captures and faults, behind the hw/ seam.

#include <semaphore.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hw/bus.h"
#include "hw/clock.h"
#include "hw/memdev.h"
#include "hw/pause.h"
#include "sim/board/board_lock.h"
#include "sim/board/hand_on.h"
#include "sim/board/settings.h"
#include "sim/capture/capture_errors.h"
#include "sim/capture/capture_file.h"
#include "sim/capture/contact_sheet.h"
#include "sim/capture/events.h"
#include "sim/capture/frames_file.h"
#include "sim/capture/snapshot_queue.h"
#include "sim/capture/summary.h"
#include "sim/capture/timeline.h"
#include "sim/capture/trace.h"
#include "sim/capture/wav_capture.h"
#include "sim/models/clock.h"
#include "sim/models/codec.h"
#include "sim/models/effects.h"
#include "sim/models/frame_reader.h"
#include "sim/models/i2c_bus.h"
#include "sim/models/i2c_master.h"
#include "sim/models/memdev.h"
#include "sim/models/mixer.h"
#include "sim/models/sample_fifo.h"
#include "sim/view/board_controls.h"
#include "sim/view/board_face.h"

namespace sim {

enum class run_end { program, stop, signal, window, control };

struct control_server;

// A run-until under way or reached (board_controls.cpp): set by the control
// socket's thread, looked at by the video thread's frame selects and by the
// run's watcher.
struct run_until_state {
    std::mutex mu;                     // one request at a time; never taken on a board thread
    std::atomic<uint64_t> picture{0};  // pause right after this picture; 0: none
    std::atomic<int64_t> time_ns{0};   // pause at this board time; 0: none
    std::atomic<int64_t> held_ns{INT64_MIN};  // fast pace: the point the threads are held at
    // A fault set for a later board time (time_ns): its row and whether it
    // goes on or off; -1: none. Under mu.
    int fault_row = -1;
    bool fault_on = false;
};

// The frame as the reader scanned it at the last select, for the live
// window and its snapshots: the program rewrites a frame buffer as soon as
// it has selected the other one (at a pass's start even the one shown), so
// the pixels are copied at the select, once the window has asked for them.
// The view is handed the copy itself (board_picture::pixels), so a copy it
// still holds is left alone and the next select takes the spare.
struct shown_frame {
    bool kept = false;  // copied at every select once the window has asked
    kept_size size = kept_size::whole;
    std::array<uint32_t, FR_REG_WORDS> fr_regs{};  // the registers it was scanned with
    int width = 0, height = 0;                     // 0: nothing scanned
    std::shared_ptr<std::vector<uint8_t>> pixels, spare;
};

// Mixer and frame reader: the video thread's blocks, under the board's
// video_mu.
struct video_side {
    mixer mix;
    frame_reader fr;
    uint64_t pictures = 0;
    int64_t picture_ns = 0;  // board time the last picture was shown at
    shown_frame shown;
    std::vector<frame_select> selected;  // not yet handed on
    // Held while the selects are handed on: what follows is its.
    std::mutex hand_mu;
    std::vector<frame_select> handing;
    bool hand_closed = false;  // the run's end took the captures below
    contact_thumbs contact;    // the snapshot worker's while it runs
    snapshot_queue snaps;
    frames_file frames;  // shown.bgr0 (frames=1)
};

// FIFO, I2C master, I2C bus and codec: the audio side, under the board's
// audio_mu. The thread that feeds the FIFO takes the lock at each of its
// accesses, about four a sample pair; the others (the captures' beat, the
// status line, the sound) for a look at the counters.
struct audio_side {
    sample_fifo fifo;
    i2c_master i2c;
    i2c_bus bus;
    codec chip;
    dac_output played;  // not yet handed on
    // Pushes made after polls that all found the FIFO full: the program's
    // "audio chip error..." lines, for the status line.
    bool polled_full = false;
    uint64_t gave_up = 0;
    // The board time from which a read may move the fill since the timeline
    // was last shown it (the DAC's next take, or the end of the timeline's
    // window); INT64_MIN once the FIFO moved otherwise (a rate, a fault, a
    // pause), INT64_MAX without a timeline (audio_policy.h).
    int64_t fill_look_ns = INT64_MIN;
    // Real time: the thread that waits for room in the FIFO, whose board
    // time is the DAC's.
    const thread_clock* feeder = nullptr;
    // Held while the DAC's output is handed on: what follows is its.
    std::mutex hand_mu;
    dac_output handing;
    bool hand_closed = false;  // the run's end took the WAV
    wav_capture wav;
};

// Real time: how far the DAC is behind board time now, and the most it has
// been (the feeding thread's lag); 0 in fast pace.
inline int64_t audio_lag_ns(const audio_side& a, const board_clock& c) {
    return a.feeder ? clock_lag(c, *a.feeder) : 0;
}
inline int64_t audio_lag_most_ns(const audio_side& a) {
    return a.feeder ? a.feeder->lag_most_ns.load(std::memory_order_relaxed) : 0;
}

struct virtual_board {
    board_settings settings;
    int folder_lock = -1;  // the capture folder's, held until the process ends
    board_clock clock;
    sem_t wake{};

    // The sides' locks, one type, so that a row of the table of blocks
    // names its side's lock.
    board_lock video_mu;
    board_lock audio_mu;
    board_lock memdev_mu;
    virtual_memdev memdev;

    video_side video;
    audio_side audio;
    event_log events;
    trace_log trace;
    timeline_log timeline;  // timeline=FILE
    capture_error_log capture_errors;
    summary_room summary;  // summary.json's room, kept from the start
    std::atomic<uint64_t> bus_errors{0};
    std::atomic<uint64_t> guest_errors{0};
    // Where every model's effects go: the captures, the DAC and the clock.
    model_effects effects{};
    // Threads at work inside the board for long (a snapshot, a wait for the
    // recorder): busy, not idle, whatever their touches say.
    std::atomic<int> capturing{0};
    // The view (status line, window, sound, recording): what it sees of
    // the board, and the events it hears of.
    board_face face;
    view_events view;
    live_view* live = nullptr;
    // Tests: holds the view's read of a picture between its registers and
    // its pixels.
    void (*hold_picture_read)() = nullptr;

    // The beat that keeps the captures readable after a hard kill; the end
    // of the run waits for a beat under way.
    std::mutex beat_mu;
    int64_t beat_next_ns = 0;   // board time of the next event rows' beat
    int64_t flush_next_ns = 0;  // and of the trace and the WAV header

    std::atomic<bool> finishing{false};
    std::atomic<int> signal_number{0};       // the SIGINT or SIGTERM that ends the run
    int exit_status = 0;                     // the process's status, once finished
    std::atomic<bool> window_closed{false};  // q, Esc or the window's close button

    // The control socket (control=PATH): what it may ask of the run, the
    // events it hears of, and where a run-until pauses.
    board_controls controls;
    control_events control_ev;
    control_server* control = nullptr;
    run_until_state until;
    std::atomic<bool> control_stopped{false};  // the stop command

    hw_bus_ops bus_ops{};
    hw_memdev_ops memdev_ops{};
    hw_pause_ops pause_ops{};
    hw_clock_ops clock_ops{};
};

// Makes the capture folder and the models. Null and `error` set on failure,
// with nothing in the folder removed or made but the folder itself and its
// lock. `inputs` are the files the program reads, which must not be
// captures.
virtual_board* board_create(const board_settings& s, std::string* error,
                            const std::vector<std::string>& inputs = {});
// Hands the hw/ seam to the board: register accesses, the memory device,
// pauses and the clock.
void board_install(virtual_board& b);
void board_uninstall(virtual_board& b);
// Finishes every capture and writes summary.json; only the first call does
// anything (returns false for later ones). `exit_status` is the program's
// own at run_end::program. Afterwards b.exit_status is the status the
// process must end with: the program's (as the shell sees it: 0-255), 0 at
// a stop, 128 + the signal after one, and 74 instead of 0 when a capture
// could not be written.
bool board_finish(virtual_board& b, run_end end, int exit_status);
// Brings the captures on disk up to date when another board second has
// gone by: the event rows that nothing can precede any more, the trace and
// the shown pictures. Called often by the run's watcher; cheap when there
// is nothing to do.
void board_beat(virtual_board& b);
void board_destroy(virtual_board* b);

// The installed board, or null.
virtual_board* board_current();

// The bus as the seam calls it.
uint32_t board_read(virtual_board& b, uint32_t phys);
void board_write(virtual_board& b, uint32_t phys, uint32_t value);

}  // namespace sim
