// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Settings of the virtual board, taken from FLOAT_BOARD=virtual,key=value,...
//   out=DIR          capture folder (default board-out, made if missing)
//   pace=realtime    board time is wall time (default)
//   pace=fast        board time is virtual and deterministic
//   bus_ns=N         cost of one register access, ns (default 200)
//   stop=SECONDS     the run ends at this board time
//   snap=N           PNG snapshot every N shown pictures (default 250, 0 none)
//   snap_keep=N      at most N snapshot files kept: an even spread over the
//                    run plus the latest (default 500, 0 keeps all)
//   frames=1         every shown picture appended to shown.bgr0
//   trace=1          every register access in trace.csv
//   depth=N          sample FIFO depth in pairs (default 256)
//   fps=N            the board's picture rate, frame selects a second (default 25)
//   strict=1         the first bus or guest error ends the run, status 1
//   quiet=1          no start and end lines on standard error
//   fault=A+B...     open, mmap, axi-mmap, munmap, thread, i2c-nack,
//                    i2c-nack@N, i2c-nack-once@N, i2c-busy, fifo-full
//   view=window[:WxH] the mixer output live in a window (default 960x540)
//   view=none        no window
//   sound=1|0        the DAC stream on the host's sound device, or not
//                    (view and sound default to on in pace=realtime when a
//                    display or a sound device is there, off in pace=fast)
//   record=FILE      the mixer output and the DAC sound as a video file:
//                    .mkv FFV1 + FLAC (lossless), .mp4 H.264 + AAC

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/models/faults.h"
#include "sim/view/board_face.h"

namespace sim {

struct board_settings {
    std::string out = "board-out";
    board_pace pace = board_pace::realtime;
    uint32_t bus_ns = 200;      // cost of one lightweight-bridge access
    double stop_s = 0;          // 0: no stop
    uint32_t snap = 250;        // snapshot every N shown pictures, 0 none
    uint32_t snap_keep = 500;   // snapshot files kept at most, 0 all
    bool frames = false;        // append every shown picture to shown.bgr0
    bool trace = false;         // every register access to trace.csv
    uint32_t fifo_depth = 256;  // sample pairs
    uint32_t fps = 25;          // the board's picture rate: one frame select per period
    bool strict = false;        // the first bus or guest error ends the run
    bool quiet = false;         // no start and end lines on standard error
    board_faults fault;
    live_choice view = live_choice::automatic;
    int view_width = 960, view_height = 540;
    live_choice sound = live_choice::automatic;
    std::string record;  // empty: no recording
};

// What FLOAT_BOARD asks for.
enum class board_kind { hw, virt, invalid };

struct board_choice {
    board_kind kind = board_kind::invalid;
    board_settings settings;
    std::string error;  // why the value is invalid
};

// `value` is FLOAT_BOARD, or null when it is unset; `arm_build` picks the
// default.
board_choice parse_board_choice(const char* value, bool arm_build);

// The accepted keys, for messages and documentation.
std::string_view board_setting_keys();

}  // namespace sim
