// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a person sees and hears of a run while it goes on: the live window,
// the DAC stream on the host's sound device, and the status line. All of it
// reads the models' state on threads of its own and never holds up board
// time.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/models/sample_fifo.h"

namespace sim {

struct virtual_board;
struct live_view;

// Starts what the settings ask for, and by default in pace=realtime the
// window and the sound when the host can give them (otherwise one line on
// stderr says why). False and `error` set when something asked for cannot
// be had.
bool live_open(virtual_board& b, std::string* error);
// Stops the window, the sound and the status line; the status line is
// cleared so that the end line starts a fresh line. Idempotent.
void live_stop(virtual_board& b);
void live_close(virtual_board& b);

// The DAC's output, for the sound device (called with the audio side held).
void live_sound(live_view& v, const sample_pair* pairs, size_t n, uint32_t rate);

}  // namespace sim
