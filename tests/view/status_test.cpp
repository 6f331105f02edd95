// SPDX-License-Identifier: GPL-2.0-or-later
// The status line: on a terminal it is rewritten in place, as wide as the
// terminal at most; into a pipe, or with quiet=1, it never appears.

#include "live_support.h"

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

}  // namespace

TEST(StatusLine, OnATerminalOnlyAndNotWhenQuiet) {
    const scratch folder("status");
    const std::string shown = on_a_terminal(folder.dir, "");
    EXPECT_NE(shown.find("\rboard "), std::string::npos) << "rewritten in place: " << shown;
    for (const char* part :
         {"board ", " pictures", " pairs", "underruns ", "overruns ", "chip errors ",
          "guest errors ", "bus errors ", " Hz", "pass gaps ", "DAC lag "})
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
