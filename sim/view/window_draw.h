// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How the live window's pixels are made: through SDL's renderer where a GPU
// draws, or straight into the window's own pixels where OpenGL would be
// drawn on the CPU (llvmpipe under Xvfb, a PC without a GPU driver), which
// costs a pool of threads on every present and a copy of each picture into
// a texture. Either way the output picture is scaled, its aspect kept, to
// what the window really shows.

#include <string>

#include "sim/view/window.h"

namespace sim {

bool window_draw_open(live_window& w, std::string* why);
void window_draw_close(live_window& w);
// The size the board is to keep layer 2's frames in for the window: halved
// where its own pixels show them at exactly half their size.
kept_size window_kept_size(live_window& w);
// Draws `w.shown` and shows it.
void window_draw(live_window& w);
// The same for a new picture: where the window's own pixels are drawn, only
// what changed since the last draw.
void window_draw_changed(live_window& w);

}  // namespace sim
