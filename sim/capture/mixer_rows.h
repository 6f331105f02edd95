// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The mixer's output picture, as snapshots, recordings and the live view's
// key snapshots show it: black background, layer 1's placeholder outline,
// layer 2 with the frame reader's picture. All black while the mixer is
// stopped.

#include <cstdint>

#include "sim/capture/png_file.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"

namespace sim {

// Row `y` of the picture, MIX_OUT_WIDTH * 3 bytes of RGB: a snapshot is
// composed and encoded a row at a time, without the whole picture in memory.
void mixer_compose_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row);

// The whole picture.
void mixer_compose(const mixer& m, const frame_view& layer2, rgb_image& out);

}  // namespace sim
