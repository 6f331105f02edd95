// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Settings of the virtual board, taken from FLOAT_BOARD=virtual,key=value,...
// Each key is a row of the table in settings_table.cpp, which says what it
// takes and what FLOAT_BOARD=help says of it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    std::string record;    // empty: no recording
    std::string timeline;  // empty: no timeline
    std::string control;   // the control socket's path; empty: none
    bool paused = false;   // board time starts paused
    // The settings as given, in order: the timeline's metadata.
    std::vector<std::pair<std::string, std::string>> given;
};

struct parsed_settings {
    board_settings settings;
    std::string error;  // empty, or the message that refuses FLOAT_BOARD
};

// `list` is what follows "virtual," in FLOAT_BOARD, key=value items separated
// by commas; null when FLOAT_BOARD names no settings. Hardware and the
// choice of board are hw/board_select.cpp's.
parsed_settings parse_board_settings(const char* list);

}  // namespace sim
