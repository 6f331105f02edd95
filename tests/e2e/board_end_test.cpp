// SPDX-License-Identifier: GPL-2.0-or-later
// How a run on the virtual board ends: the status the shell sees, a capture
// that cannot be written, a capture folder that cannot be made, and
// captures that a hard kill leaves readable.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

long file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

bool exists(const std::string& path) {
    return file_size(path) >= 0;
}

// The WAV as its header has it, and the frames the file holds after its
// 44-byte header, whatever the header says.
void expect_header_covers_all_but_a_second(const std::string& path, wav_data* out) {
    const wav_data w = read_wav(path);
    ASSERT_TRUE(w.ok);
    const long held = (file_size(path) - 44) / 4;
    EXPECT_LE(w.frames, held);
    EXPECT_GE(w.frames, held - w.rate) << "held " << held;
    *out = w;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

}  // namespace

TEST(BoardEnd, TheProcessEndsWithTheStatusTheSummaryGives) {
    const struct {
        std::vector<std::string> argv;
        const char* settings;
        int want;
        const char* end;
    } cases[] = {
        // floatjuke returns -1 for an audio file it cannot play.
        {{FLOATJUKE_PATH, "v1_640x480.m2v", "song.ogg"}, "quiet=1", 255, "program"},
        {{FLOATSHOW_PATH}, "quiet=1,stop=1", 0, "stop"},
    };
    for (const auto& c : cases) {
        const board_run r = run_on_board(c.argv, c.settings, demo_media_dir());
        EXPECT_EQ(r.proc.status, c.want) << r.proc.err;
        const json_object s = r.summary();
        EXPECT_EQ(s["end"], c.end);
        EXPECT_EQ(s["exit_status"], c.want);
        EXPECT_FALSE(s.contains("signal"));
    }

    const std::string out = make_temp_dir("sigint") + "/out";
    std::string text;
    const int status =
        run_and_signal({FLOATSHOW_PATH}, "FLOAT_BOARD=virtual,pace=realtime,quiet=1,out=" + out,
                       demo_media_dir(), "[FRAME 0]", SIGINT, &text);
    EXPECT_EQ(status, 130);
    const json_object s = read_summary(out);
    EXPECT_EQ(s["end"], "signal");
    EXPECT_EQ(s["signal"], "SIGINT");
    EXPECT_EQ(s["exit_status"], 130);
}

TEST(BoardEnd, ACaptureThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    // A limit on the size of any file the run writes (SIGXFSZ ignored): a
    // write past it fails with EFBIG, as one on a full disk fails.
    const struct {
        const char* file;
        const char* settings;
        int limit_kb;
    } cases[] = {
        {"shown.bgr0", "quiet=1,stop=4,frames=1,snap=0", 3000},
        {"audio.wav", "quiet=1,stop=4,snap=0", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = make_temp_dir("full") + "/out";
        const proc_result r = run_program(
            {"/bin/bash", "-c",
             "trap '' XFSZ; ulimit -f " + std::to_string(c.limit_kb) + "; exec \"$0\" \"$@\"",
             FLOATSHOW_PATH},
            {board_env(out, c.settings)}, demo_media_dir());
        EXPECT_EQ(r.status, 74);
        EXPECT_EQ(r.err,
                  "virtual board: cannot write " + out + "/" + c.file + ": File too large\n");
        const json_object s = read_summary(out);
        EXPECT_EQ(s["end"], "stop");
        EXPECT_EQ(s["exit_status"], 74);
        EXPECT_EQ(s["capture_errors"],
                  nlohmann::json::array({{{"file", c.file}, {"error", "File too large"}}}));
        // The other captures are whole; the WAV keeps what it could hold.
        EXPECT_EQ(events_of(read_events(out), "frame").size(), s["pictures_shown"].get<size_t>());
        EXPECT_GT(s["pictures_shown"].get<int>(), 25);
        const wav_data w = read_wav(out + "/audio.wav");
        EXPECT_GE(w.frames, 44100);
    }
}

TEST(BoardEnd, OnAFullDiskTheFilesEndWholeAndTheSummaryIsWritten) {
    // A small file system of the run's own (a tmpfs in a user namespace),
    // filled by the trace; what is left on it is copied out for a look.
    if (run_program({"/usr/bin/unshare", "-rm", "/bin/true"}, {}).status != 0)
        GTEST_SKIP() << "no user namespaces here";
    const std::string dir = make_temp_dir("disk");
    const std::string copy = dir + "/copy";
    const std::string script =
        "mkdir -p \"$1/disk\" && mount -t tmpfs -o size=2m tmpfs \"$1/disk\" || exit 99; "
        "FLOAT_BOARD=\"virtual,pace=fast,quiet=1,trace=1,snap=0,stop=20,out=$1/disk/out\" \"$2\"; "
        "rc=$?; cp -r \"$1/disk/out\" \"$1/copy\"; exit $rc";
    const proc_result r =
        run_program({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, "sh", dir, FLOATSHOW_PATH},
                    {}, demo_media_dir());
    ASSERT_NE(r.status, 99) << r.err;
    EXPECT_EQ(r.status, 74) << r.err;
    const json_object s = read_summary(copy);
    EXPECT_EQ(s["end"], "stop");
    EXPECT_EQ(s["exit_status"], 74);
    // Each failed file named once, on stderr and in the summary.
    const std::vector<std::string> lines = lines_of(r.err);
    ASSERT_FALSE(s["capture_errors"].empty());
    EXPECT_EQ(lines.size(), s["capture_errors"].size()) << r.err;
    for (const auto& e : s["capture_errors"]) {
        const std::string file = e["file"].get<std::string>();
        EXPECT_EQ(e["error"], "No space left on device") << file;
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "virtual board: cannot write " + dir + "/disk/out/" + file +
                                 ": No space left on device"),
                  1)
            << file;
    }
    // Every CSV ends on a whole row and parses.
    for (const char* csv : {"events.csv", "trace.csv"}) {
        const std::string text = read_file(copy + "/" + csv);
        ASSERT_FALSE(text.empty()) << csv;
        EXPECT_EQ(text.back(), '\n') << csv;
        const csv_table t = read_csv(copy + "/" + csv);
        for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.header->size()) << csv;
    }
    std::filesystem::remove_all(dir);
}

TEST(BoardEnd, ACaptureFolderThatCannotBeMadeIsRefusedBeforeTheProgramStarts) {
    const std::string dir = make_temp_dir("nofolder");
    std::ofstream(dir + "/file") << "x";
    const std::string out = dir + "/file/out";
    const proc_result r = run_program({FLOATSHOW_PATH}, {board_env(out)}, demo_media_dir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "the program never started";
    EXPECT_EQ(r.err,
              "virtual board: cannot make the capture folder " + out + ": Not a directory\n");
}

TEST(BoardEnd, AfterAHardKillTheCapturesArePrefixesOfTheWholeRun) {
    // Fast pace gives the same bytes for the same run, so what a killed run
    // left on disk must begin the whole run's captures.
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    const board_run whole = run_on_board(argv, "quiet=1,stop=40", demo_media_dir());
    ASSERT_EQ(whole.proc.status, 0) << whole.proc.err;

    const std::string out = make_temp_dir("killed") + "/out";
    const pid_t pid = start_program(argv, board_env(out, "quiet=1,stop=40"), demo_media_dir());
    // Killed once a few seconds of sound are on disk, long before the stop.
    for (int i = 0; i < 6000 && file_size(out + "/audio.wav") < 3 * 44100 * 4; ++i) usleep(1000);
    kill_and_wait(pid, SIGKILL);
    ASSERT_FALSE(exists(out + "/summary.json")) << "the run ended before the kill";

    const std::string events = read_file(out + "/events.csv");
    const std::vector<std::string> rows = lines_of(events);
    EXPECT_GT(rows.size(), 20u);
    EXPECT_EQ(events.back(), '\n');
    EXPECT_EQ(whole.file("events.csv").compare(0, events.size(), events), 0);

    wav_data w;
    expect_header_covers_all_but_a_second(out + "/audio.wav", &w);
    const wav_data all = whole.wav();
    ASSERT_GE(all.samples.size(), w.samples.size());
    EXPECT_GE(w.frames, 2 * 44100);
    EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), all.samples.begin()));
}

TEST(BoardEnd, RowsReachTheDiskWhileTheMainThreadWaitsForTheVideoThread) {
    // floatshow joins the video thread once its song is over (at once with
    // no song; with a short one the DAC then runs dry for good): the frame
    // rows still go to disk as the run goes on, in the order of the whole
    // run.
    for (const char* song : {"", "audio/tiny.mp3"}) {
        SCOPED_TRACE(song);
        const std::vector<std::string> argv = {FLOATSHOW_PATH, "v1_640x480.m2v"};
        const std::string cwd = make_temp_dir("join");
        const std::string clip = cwd + "/v1_640x480.m2v";
        ASSERT_EQ(symlinkat((demo_media_dir() + "/v1_640x480.m2v").c_str(), AT_FDCWD, clip.c_str()),
                  0);
        if (*song) {
            ASSERT_EQ(symlinkat(test_media(song).c_str(), AT_FDCWD, (cwd + "/Angle.mp3").c_str()),
                      0);
        }
        const board_run whole = run_on_board(argv, "quiet=1,snap=0,stop=60", cwd);
        ASSERT_EQ(whole.proc.status, 0) << whole.proc.err;

        const std::string out = make_temp_dir("join-killed") + "/out";
        const pid_t pid = start_program(argv, board_env(out, "quiet=1,snap=0,stop=60"), cwd);
        for (int i = 0; i < 60000 && file_size(out + "/events.csv") < 20000; ++i) usleep(1000);
        kill_and_wait(pid, SIGKILL);
        ASSERT_FALSE(exists(out + "/summary.json")) << "the run ended before the kill";
        const std::string events = read_file(out + "/events.csv");
        EXPECT_GE(events.size(), 20000u);
        EXPECT_EQ(whole.file("events.csv").compare(0, events.size(), events), 0);
    }
}

TEST(BoardEnd, ASignalAtAnyMomentLeavesCapturesThatParse) {
    // From before the board is up to well into the run, in fast pace with no
    // stop: the status is the signal's, a summary (when there is one) says
    // so, and every file left is whole.
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "TheDawn.mp3"};
    for (const int sig : {SIGINT, SIGTERM, SIGKILL}) {
        for (const int delay_us : {0, 20000, 400000}) {
            SCOPED_TRACE(std::string(sigabbrev_np(sig)) + " after " + std::to_string(delay_us));
            const std::string out = make_temp_dir("signal") + "/out";
            const pid_t pid =
                start_program(argv, board_env(out, "quiet=1,trace=1"), demo_media_dir());
            usleep(useconds_t(delay_us));
            EXPECT_EQ(kill_and_wait(pid, sig), 128 + sig);
            if (exists(out + "/summary.json")) {
                EXPECT_NE(sig, SIGKILL);
                const json_object s = read_summary(out);
                EXPECT_EQ(s["end"], "signal");
                EXPECT_EQ(s["exit_status"], 128 + sig);
            }
            for (const char* csv : {"events.csv", "trace.csv"}) {
                if (!exists(out + "/" + csv)) continue;
                const std::string text = read_file(out + "/" + csv);
                if (text.empty()) continue;
                EXPECT_EQ(text.back(), '\n') << csv;
                const csv_table t = read_csv(out + "/" + csv);
                for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.header->size()) << csv;
            }
            if (exists(out + "/audio.wav") && file_size(out + "/audio.wav") > 0) {
                EXPECT_TRUE(read_wav(out + "/audio.wav").ok);
            }
        }
    }
}

TEST(BoardEnd, AfterAHardKillInRealTimeTheCapturesHoldAllButTheLastSecond) {
    const std::string out = make_temp_dir("killed-rt") + "/out";
    const pid_t pid = start_program(
        {FLOATSHOW_PATH}, "FLOAT_BOARD=virtual,pace=realtime,quiet=1,out=" + out, demo_media_dir());
    usleep(3000000);
    kill_and_wait(pid, SIGKILL);
    ASSERT_FALSE(exists(out + "/summary.json"));
    wav_data w;
    expect_header_covers_all_but_a_second(out + "/audio.wav", &w);
    // The frame selects of all but about the last second are on disk.
    EXPECT_FALSE(events_of(read_events(out), "frame").empty());
}
