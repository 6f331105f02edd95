// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/thumbnail.h"

#include <algorithm>

namespace sim {

void shrink_begin(row_shrinker& s, int width, int height, int factor) {
    s.factor = factor;
    s.rows_in = 0;
    s.out.width = width / factor;
    s.out.height = height / factor;
    // (Sizes kept from the last picture: nothing is allocated again.)
    s.out.rgb.assign(size_t(s.out.width) * size_t(s.out.height) * 3, 0);
    s.sums.assign(size_t(s.out.width) * size_t(factor) * 3, 0);
}

namespace {

// The output row from the sums of its squares; F is the factor when it is
// known beforehand (its loops unrolled), 0 when not.
template <int F>
void shrink_squares(const row_shrinker& s, uint8_t* out) {
    const int f = F ? F : s.factor;
    const unsigned area = unsigned(f * f);
    const uint16_t* col = s.sums.data();
    for (int x = 0; x < s.out.width; ++x, col += size_t(f) * 3, out += 3)
        for (int c = 0; c < 3; ++c) {
            unsigned sum = 0;
            for (int dx = 0; dx < f; ++dx) sum += col[dx * 3 + c];
            out[c] = uint8_t(sum / area);
        }
}

}  // namespace

void shrink_row(row_shrinker& s, const uint8_t* row) {
    const int f = s.factor;
    const int in_row = s.rows_in++;
    const int y = in_row / f;
    if (y >= s.out.height) return;
    // A plain loop over the row's bytes that the compiler vectorises.
    uint16_t* sums = s.sums.data();
    const size_t n = s.sums.size();
    for (size_t i = 0; i < n; ++i) sums[i] = uint16_t(sums[i] + row[i]);
    if ((in_row + 1) % f != 0) return;
    uint8_t* out = s.out.rgb.data() + size_t(y) * size_t(s.out.width) * 3;
    if (f == THUMB_FACTOR)
        shrink_squares<THUMB_FACTOR>(s, out);
    else
        shrink_squares<0>(s, out);
    std::fill(s.sums.begin(), s.sums.end(), uint16_t(0));
}

// Square by square, as plainly as it can be written: what the row
// shrinker is held to.
rgb_image shrink(const rgb_image& in, int factor) {
    rgb_image out;
    out.width = in.width / factor;
    out.height = in.height / factor;
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    const unsigned area = unsigned(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    const uint8_t* row =
                        in.rgb.data() +
                        (size_t(y * factor + dy) * size_t(in.width) + size_t(x * factor)) * 3;
                    for (int dx = 0; dx < factor; ++dx) sum += row[dx * 3 + c];
                }
                out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(sum / area);
            }
    return out;
}

}  // namespace sim
