// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The run's captures, one unit each (events.csv, trace.csv, the timeline,
// audio.wav, shown.bgr0, the snapshots and their contact sheet, the view's
// feed, the control socket's subscribers), registered in one table that the
// board walks (capture_set.cpp): what each does at the start, at the effects
// it takes, at the beat and at the end. A hook left null is not wanted. A
// new capture is a file in captures/ and a row in the table.
//
// The board's events (board_event, one vocabulary for the files and the
// control socket) are made once where the board sees them and walked to
// every unit's `event`. Two effects stay direct calls on the access path,
// behind one flag each, because they come with most accesses: the
// per-access trace row (bus_access.cpp) and the timeline's FIFO fill and
// waits (bus_access.cpp, audio_policy.*). A walk of the table at every
// access, even with every hook but trace.csv's null, costs a fast-paced
// MP3 run over a third more instructions.

#include <string>

#include "sim/board/hand_on.h"
#include "sim/capture/events.h"
#include "sim/models/frame_reader.h"
#include "sim/view/board_controls.h"

namespace sim {

struct virtual_board;

// Where the run ended and how the codec was set then.
struct capture_end {
    int64_t t_ns;
    uint32_t dac_hz;
};

struct capture_unit {
    const char* name;
    // Made before anything of an earlier run in the folder is touched: a
    // file outside it (timeline=FILE).
    bool outside_folder = false;
    // Opens what the settings ask for: false, with errno set and `*path`
    // naming the file, refuses the run.
    bool (*open)(virtual_board& b, std::string* path) = nullptr;
    // What the DAC did, in order, once the access is over (the audio side's
    // hand-on lock held).
    void (*dac)(virtual_board& b, const dac_piece& p, const sample_pair* pairs) = nullptr;
    // A frame select once the access is over (the video side's hand-on
    // lock held): the frame scanned and its checksum.
    void (*select)(virtual_board& b, const frame_select& s, const frame_view& frame,
                   uint64_t checksum) = nullptr;
    // An event of the board (board_controls.h), made once for every unit
    // that takes it; maybe with a model's lock held, so that it only adds
    // rows or queues.
    void (*event)(virtual_board& b, const board_event& e) = nullptr;
    // A thread the program made begins at board time `start_ns`; a program
    // thread waits for another or ends.
    void (*thread_begins)(virtual_board& b, int64_t start_ns) = nullptr;
    void (*thread_rests)(virtual_board& b) = nullptr;
    // About once a board second: what stdio holds goes to the file.
    void (*flush)(virtual_board& b) = nullptr;
    // About once a board second: the rows nothing can precede any more.
    void (*beat)(virtual_board& b, const events_settled& settled) = nullptr;
    // The end: every side's model finished and its hand-on closed, no lock
    // held. Walked from the table's end.
    void (*finish)(virtual_board& b, const capture_end& end) = nullptr;
};

// The walks, in the table's order. captures_open stops at the first that
// cannot open, with `*path` naming its file.
bool captures_open(virtual_board& b, bool outside_folder, std::string* path);
void captures_dac(virtual_board& b, const dac_piece& p, const sample_pair* pairs);
void captures_select(virtual_board& b, const frame_select& s, const frame_view& frame,
                     uint64_t checksum);
void captures_event(virtual_board& b, const board_event& e);
void captures_thread_begins(virtual_board& b, int64_t start_ns);
void captures_thread_rests(virtual_board& b);
void captures_flush(virtual_board& b);
void captures_beat(virtual_board& b, const events_settled& settled);
void captures_finish(virtual_board& b, const capture_end& end);

}  // namespace sim
