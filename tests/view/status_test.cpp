// SPDX-License-Identifier: GPL-2.0-or-later
// The status line: on a terminal it is rewritten in place, as wide as the
// terminal at most, the figures that matter first; into a pipe, or with
// quiet=1, it never appears.

#include <sstream>

#include "live_support.h"
#include "sim/view/status_line.h"

using namespace live_test;

namespace {

// The run with its standard error on a terminal `columns` wide of its own
// (script(1)).
std::string on_a_terminal(const std::string& out, const std::string& extra, int columns = 200) {
    // A second in real time: a few updates of the line.
    const std::string cmd =
        "stty cols " + std::to_string(columns) +
        "; FLOAT_BOARD=virtual,pace=realtime,view=none,sound=0,stop=1.2,snap=0,out=" + out + extra +
        " " + FLOATSHOW_PATH + " >/dev/null";
    const proc_result r =
        run_program({"/usr/bin/script", "-qec", cmd, "/dev/null"}, {}, demo_media_dir(), 120);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The texts the line was rewritten with.
std::vector<std::string> updates(const std::string& shown) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = shown.find("\rboard ", at)) != std::string::npos) {
        const size_t end = shown.find("\x1b[K", at);
        lines.push_back(shown.substr(at + 1, end - at - 1));
        at = end;
    }
    return lines;
}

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
    return f;
}

}  // namespace

TEST(StatusLine, OnATerminalOnlyAndNotWhenQuiet) {
    const scratch folder("status");
    const std::string shown = on_a_terminal(folder.dir, "");
    EXPECT_NE(shown.find("\rboard "), std::string::npos) << "rewritten in place: " << shown;
    for (const char* part : {"board ", " pictures", " pairs", "underruns ", "overruns ",
                             "chip errors ", "guest errors ", "bus errors ", " Hz"})
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    // Cleared before the end line, which starts a line of its own.
    EXPECT_NE(shown.find("\r\x1b[Kvirtual board: stopped"), std::string::npos) << shown;

    EXPECT_EQ(on_a_terminal(folder.dir, ",quiet=1").find("pictures"), std::string::npos);
    const proc_result piped = run_program(
        {FLOATSHOW_PATH}, {"FLOAT_BOARD=virtual,pace=fast,stop=2,snap=0,out=" + folder.dir},
        demo_media_dir(), 120);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err.find("\r"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find(" | "), std::string::npos) << piped.err;
}

TEST(StatusLine, FitsAnEightyColumnTerminalWithTheErrorCounts) {
    const scratch folder("status80");
    const std::vector<std::string> lines = updates(on_a_terminal(folder.dir, "", 80));
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 79u) << line;
        for (const char* part : {"underruns ", "guest errors ", "chip errors "})
            EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    }
}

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
         "overruns 4 | bus errors 5 | 48000 Hz | 307 pictures | 590400 pairs"},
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
