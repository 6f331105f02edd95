// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status line: on a terminal, one line on stderr rewritten in place
// about four times a second, with the run's figures as a media player
// shows them. Never written to a file or a pipe.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

struct virtual_board;

struct status_line {
    std::thread thread;
    std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    bool shown = false;  // something is on the line
};

// Whether the settings and stderr call for one.
bool status_line_wanted(const virtual_board& b);
void status_line_start(status_line& s, virtual_board& b);
// Stops the thread and clears the line.
void status_line_stop(status_line& s);

// The text for the figures now, without line control (tests, and the line).
std::string status_text(virtual_board& b, double picture_rate);

}  // namespace sim
