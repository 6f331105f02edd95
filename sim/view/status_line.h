// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status line: on a terminal, one line on stderr rewritten in place
// about four times a second, with the run's figures as a media player
// shows them. Never written to a file or a pipe.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sim/view/board_face.h"

namespace sim {

struct status_line {
    std::thread thread;
    std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    bool shown = false;  // something is on the line
};

// Whether the settings and stderr call for one.
bool status_line_wanted(const view_settings& s);
void status_line_start(status_line& s, const board_face& face);
// Stops the thread and clears the line.
void status_line_stop(status_line& s);

// The picture rate over the last second or so of board time. It is measured
// from the first picture on, so that the program's start-up does not show
// as a slow rate; unknown (below 0) until a second of pictures has gone by.
struct picture_rate {
    int64_t mark_ns = 0;
    uint64_t mark_pictures = 0;
    bool marked = false;
    double per_s = -1;
};
void picture_rate_update(picture_rate& r, int64_t board_ns, uint64_t pictures);

// The text for the figures, without line control, at most `width`
// characters: the figures in the order they matter, those that do not fit
// left out from the least useful on. `picture_rate` below 0 is not shown.
std::string status_text(const board_figures& f, double picture_rate, size_t width);

}  // namespace sim
