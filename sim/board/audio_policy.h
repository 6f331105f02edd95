// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the board makes of the program's FIFO accesses beyond the model: how
// long a poll that finds the FIFO full holds the thread (the real-time
// room), the pushes made after such polls (the program gave up waiting),
// what the timeline sees of the fill, and in what blocks the DAC's output
// is handed on. The table of blocks points the FIFO's row here.

#include <cstdint>

#include "sim/board/virtual_board.h"

namespace sim {

// Under the audio side's lock, at board time `now`.
uint32_t audio_fifo_read(virtual_board& b, unsigned word, int64_t now, int64_t* wait_until);
void audio_fifo_write(virtual_board& b, unsigned word, uint32_t value, int64_t now);
void audio_fifo_reset(virtual_board& b);

}  // namespace sim
