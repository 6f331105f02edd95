// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A picture halved in both directions, each pixel the mean of a square of
// four: what a linear stretch gives at exactly half the size, at a fraction
// of its cost (the live window's default size shows the output so).

#include <cstdint>

namespace sim {

// One row of `n` pixels (4 bytes each, every byte averaged alike) from two
// rows `a` and `b` of 2n pixels.
void halve_row_bgr0(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);

}  // namespace sim
