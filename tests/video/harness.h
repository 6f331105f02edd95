// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the decode loop in-process on a recording display, with the two frame
// buffers in ordinary memory, and keeps what the frame reader would show. A
// recording bus stays installed to catch any register access the loop makes.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_bus.h"
#include "tests/video/reference.h"
#include "video/mpeg.h"

struct decode_run {
    std::string out;                 // standard output of the pass(es)
    std::string err;                 // standard error
    std::vector<bus_access> log;     // every register access (the loop makes none)
    std::string display;             // display calls in order: 'M' window step, '0'/'1' select
    std::vector<uint32_t> selects;   // frame selects, in order
    std::vector<picture> shown;      // the selected buffer at each select
    std::vector<unsigned> pauses;    // every hw_usleep, in microseconds
    std::vector<unsigned> per_pass;  // pictures each pass reported as shown
};

// Decodes `path` `passes` times as the video thread does: each pass with the
// file freshly opened, one thread state across them, the wait after a pass
// that showed nothing (on the clock below). With keep_pictures false only
// selects are kept; with capture_output false the console is left alone
// (for death tests). With `state` the passes go on from it (and leave it as
// they end).
decode_run decode_file(const std::string& path, int passes = 1, bool keep_pictures = true,
                       bool capture_output = true, mpeg_thread_state* state = nullptr);

// The seam's clock while decode_file runs: like the board's time in fast
// pace, it moves only by the loop's pauses (and by tests that set it).
extern int64_t harness_clock_ns;

std::string media(const std::string& name);
// Standard output with every timing figure (d.ddd) replaced by '#'.
std::string mask_figures(const std::string& text);
uint32_t crc32_of(const picture& p);
