// SPDX-License-Identifier: GPL-2.0-or-later
// Faults of the running board and what the programs make of them, and the
// choice of the board through FLOAT_BOARD. The memory-device and thread
// faults are covered with the start-up runs.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

board_run run_with(const std::string& settings, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {FLOATSHOW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_on_board(argv, "quiet=1," + settings, demo_media_dir());
}

}  // namespace

TEST(BoardFaults, ACodecThatStopsAcknowledgingFailsTheSetUp) {
    // i2c-nack: nothing reaches the codec. i2c-nack@7: the first two writes
    // (three bytes each) land, then the set-up gives up.
    const struct {
        const char* fault;
        size_t codec_writes;
    } cases[] = {{"i2c-nack", 0}, {"i2c-nack@7", 2}, {"i2c-busy", 0}};
    for (const auto& c : cases) {
        const board_run f = run_with(std::string("stop=1,fault=") + c.fault);
        EXPECT_EQ(f.proc.status, 0) << c.fault;
        EXPECT_NE(f.proc.out.find("[AUDIO] AUDIO_Init fail\r\n"), std::string::npos) << c.fault;
        EXPECT_NE(f.proc.out.find("[AUDIO] set Line-Out vol(79,79) fail\r\n"), std::string::npos)
            << c.fault;
        EXPECT_EQ(events_of(f.events(), "codec").size(), c.codec_writes) << c.fault;
        EXPECT_EQ(f.summary()["sample_pairs"], 0) << c.fault << ": the codec never plays";
    }
}

TEST(BoardFaults, AFifoThatNeverDrainsGivesChipErrorsAndOverruns) {
    const board_run f = run_with("stop=2,fault=fifo-full");
    EXPECT_EQ(f.proc.status, 0);
    EXPECT_NE(f.proc.out.find("audio chip error...\n"), std::string::npos);
    const json_object summary = f.summary();
    EXPECT_GT(summary["overruns"], 0);
    EXPECT_EQ(summary["sample_pairs"], 0);
}

TEST(BoardFaults, InRealTimeAStuckChipsWaitsEndAtTheStopTimeAndOnASignal) {
    // The programs' bounded waits on a FIFO that never drains and on an
    // I2C master that stays busy pass their board time asleep; the run's
    // end does not wait for them.
    const struct {
        const char* fault;
        const char* waiting;  // a line printed while the waits go on
    } cases[] = {{"fifo-full", "audio chip error..."}, {"i2c-busy", "I2C core is enabled!"}};
    const std::string realtime = "pace=realtime,view=none,sound=0,snap=0,fault=";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const board_run stopped = run_with(realtime + c.fault + ",stop=0.7");
        EXPECT_EQ(stopped.proc.status, 0) << stopped.proc.err;
        EXPECT_EQ(stopped.summary()["end"], "stop");

        // A folder of the run's own, where its output is looked at, with
        // the demo media.
        const std::string dir = make_temp_dir("stuck");
        for (const char* name : {"v1_640x480.m2v", "Angle.mp3"}) {
            const std::string from = demo_media_dir() + "/" + name, to = dir + "/" + name;
            ASSERT_EQ(symlink(from.c_str(), to.c_str()), 0) << to;
        }
        const std::string out = dir + "/out";
        std::string text;
        const int status = run_and_signal(
            {FLOATSHOW_PATH}, "FLOAT_BOARD=virtual," + realtime + c.fault + ",out=" + out, dir,
            c.waiting, SIGINT, &text);
        EXPECT_EQ(status, 130) << text;
        EXPECT_EQ(read_summary(out)["end"], "signal");
    }
}

TEST(BoardChoice, BadValuesEndWithStatus1BeforeAnythingHappens) {
    const char* values[] = {"hw",
                            "virt",
                            "virtual,pace=slow",
                            "virtual,nosuch=1",
                            "virtual,fault=bogus",
                            "",
                            "Virtual",
                            "hw,extra",
                            "virtual,stop=x",
                            "virtual,stop=1,stop=2",
                            "virtual,stop=0x10",
                            "virtual,stop= 5",
                            "virtual,stop=4294967296"};
    for (const char* v : values) {
        const std::string dir = make_temp_dir("choice");
        const proc_result r =
            run_program({FLOATSHOW_PATH}, {std::string("FLOAT_BOARD=") + v}, dir, 60);
        EXPECT_EQ(r.status, 1) << v;
        EXPECT_EQ(r.out, "") << v;
        EXPECT_EQ(r.err.rfind("FLOAT_BOARD=", 0), 0u) << v << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        struct stat st {};
        EXPECT_NE(stat((dir + "/board-out").c_str(), &st), 0) << v << ": nothing made";
    }
}

TEST(BoardChoice, StartAndEndLinesOnStandardErrorOnly) {
    const std::string dir = make_temp_dir("lines");
    const proc_result r =
        run_program({FLOATSHOW_PATH, "missing.m2v", "x"},
                    {"FLOAT_BOARD=virtual,pace=fast,out=" + dir + "/o"}, demo_media_dir(), 60);
    EXPECT_EQ(r.status, 0);
    // A fast run without stop= goes on as long as the program: the line
    // says so, and how to end it.
    EXPECT_EQ(r.err.rfind("virtual board: pace=fast, runs until the program ends or Ctrl-C or "
                          "SIGTERM stops it (no stop=), captures in " +
                              dir + "/o\n",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("virtual board: the program ended (status 0) after "), std::string::npos)
        << r.err;
    // Apart from the program's own "Could not open file" on stdout, nothing.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(r.out.find("virtual board"), std::string::npos);
}
