// SPDX-License-Identifier: GPL-2.0-or-later
// The status line's text: the figures that matter first, each whole or not
// at all, and a picture rate that starts with the pictures.

#include <sstream>

#include <gtest/gtest.h>

#include "sim/view/status_line.h"

namespace {

sim::board_figures some_figures() {
    sim::board_figures f;
    f.board_ns = 12345000000;
    f.pictures = 307;
    f.pairs = 590400;
    f.dac_hz = 48000;
    f.underruns = 1;
    f.chip_errors = 2;
    f.guest_errors = 3;
    f.overruns = 4;
    f.bus_errors = 5;
    f.pass_gaps = 6;
    f.dac_lag_ns = 7900000;
    return f;
}

}  // namespace

TEST(StatusText, TheFiguresThatMatterFirstAndWholeOrNotAtAll) {
    const sim::board_figures f = some_figures();
    sim::board_figures paused = f;
    paused.paused = true;
    struct row {
        sim::board_figures figures;
        double rate;
        size_t width;
        const char* text;
    };
    const row rows[] = {
        {f, 25, 200,
         "board 12.3 s | 25.0 pictures/s | underruns 1 | guest errors 3 | chip errors 2 | "
         "overruns 4 | bus errors 5 | pass gaps 6 | DAC lag 7 ms | 48000 Hz | 307 pictures | "
         "590400 pairs"},
        {f, 25, 79,
         "board 12.3 s | 25.0 pictures/s | underruns 1 | guest errors 3 | chip errors 2"},
        {f, 25, 76, "board 12.3 s | 25.0 pictures/s | underruns 1 | guest errors 3"},
        // No rate yet: nothing in its place.
        {f, -1, 79, "board 12.3 s | underruns 1 | guest errors 3 | chip errors 2 | overruns 4"},
        {paused, 0, 50, "board 12.3 s (paused) | 0.0 pictures/s"},
        {f, 25, 8, "board 12"},
    };
    for (const row& r : rows)
        EXPECT_EQ(sim::status_text(r.figures, r.rate, r.width), r.text) << r.width;
}

TEST(StatusText, ThePictureRateStartsWithThePictures) {
    // Pictures from 0.8 s of board time on, 25 a second; the line looks
    // every quarter of a second.
    sim::picture_rate rate;
    for (int quarter = 0; quarter <= 12; ++quarter) {
        const int64_t t = quarter * 250000000LL;
        const uint64_t pictures = t < 800000000 ? 0 : uint64_t((t - 800000000) / 40000000 + 1);
        sim::picture_rate_update(rate, t, pictures);
        std::ostringstream at;
        at << "at " << t / 1e9 << " s";
        if (t < 2000000000)
            EXPECT_LT(rate.per_s, 0) << at.str() << ": no second of pictures yet";
        else
            EXPECT_DOUBLE_EQ(rate.per_s, 25.0) << at.str();
    }
}
