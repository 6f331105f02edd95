// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up of both programs as processes on the virtual board: every
// start-up failure, the arguments and the console transcript.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/board_run.h"
#include "tests/support/transcripts.h"

namespace {

// Each case starts one of these two programs as a separate process, with its board settings in an
// environment variable, and judges it by exit status, standard output, standard error and the
// captures left in the run's directory. Standard output is mostly compared whole, so a missing,
// extra or reordered line fails. Standard error is only searched for the expected message.
const std::string kShow = FLOATSHOW_PATH;
const std::string kJuke = FLOATJUKE_PATH;

// Make a new one for each run: constructing it creates the directory, and the captures are read
// back from its "out" entry, so sharing one would mix the runs' results.
struct run_dir {
    std::string path = make_temp_dir("startup");
    // `extra` is appended as it stands, so it has to begin with a comma, as in ",stop=3".
    std::string board(const std::string& extra = "") const {
        return "FLOAT_BOARD=virtual,pace=fast,out=" + path + "/out" + extra;
    }
};

// What start-up prints before the video thread starts, with a codec that
// acknowledges everything.
const std::string kStartupLines = "Width=640\r\n" + codec_startup_transcript();

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Startup, MemoryDeviceFailuresEndWithTheirMessage) {
    struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"open", "ERROR: could not open \"/dev/mem\"...\n"},
        {"mmap", "ERROR: mmap() failed...\n"},
        {"axi-mmap", "ERROR: axi mmap() failed...\n"},
    };
    for (const auto& prog : {kShow, kJuke}) {
        for (const auto& c : cases) {
            run_dir dir;
            proc_result r = run_program(
                {prog}, {dir.board(std::string(",trace=1,fault=") + c.fault)}, dir.path, 60);
            EXPECT_EQ(r.status, 1) << prog << " " << c.fault << "\n" << r.err;
            EXPECT_EQ(r.out, c.message) << prog << " " << c.fault;
            // Not one register has been touched.
            const csv_table trace = read_trace(dir.path + "/out");
            // The header proves that the trace was written, so the empty rows below mean no
            // register access rather than no trace.
            EXPECT_EQ(*trace.header,
                      (std::vector<std::string>{"t_us", "rw", "addr", "value", "block", "reg"}));
            EXPECT_TRUE(trace.rows.empty());
            EXPECT_EQ(read_summary(dir.path + "/out")["exit_status"], 1);
        }
    }
}

TEST(Startup, UnmapFailureAtTheEndOfFloatshow) {
    run_dir dir;
    // Neither file exists: the video thread ends, the MP3 cannot be opened,
    // so floatshow reaches its end at once.
    proc_result r = run_program({kShow}, {dir.board(",fault=munmap")}, dir.path, 60);
    EXPECT_EQ(r.status, 1) << r.err;
    // The comparison also fixes the order: the video thread's two lines come out before the failed
    // unmap is reported.
    EXPECT_EQ(r.out, kStartupLines +
                         "play v1_640x480.m2v...\r\n"
                         "Could not open file v1_640x480.m2v \n"
                         "ERROR: munmap() failed...\n");
}

TEST(Startup, ThreadCreationFailure) {
    for (const auto& prog : {kShow, kJuke}) {
        run_dir dir;
        proc_result r = run_program({prog}, {dir.board(",fault=thread")}, dir.path, 60);
        EXPECT_EQ(r.status, 1) << prog << "\n" << r.err;
        // The codec lines come first, so the codec is already set up when creating the thread
        // fails.
        EXPECT_EQ(r.out, kStartupLines + "Creat pthread-0 error!\n") << prog;
    }
}

TEST(Startup, FloatshowDefaultsAndWholeTranscript) {
    run_dir dir;
    proc_result r = run_program({kShow}, {dir.board()}, dir.path, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kStartupLines +
                         "play v1_640x480.m2v...\r\n"
                         "Could not open file v1_640x480.m2v \n");
    // A missing MP3 is reported on standard error and still leaves the exit status at 0.
    EXPECT_TRUE(has(r.err, "File Angle.mp3 can not open\n")) << r.err;
}

TEST(Startup, FloatshowEchoesItsArgument) {
    run_dir dir;
    // The third word must leave no trace in the output, which the whole comparison below checks.
    proc_result r = run_program({kShow, "clip.m2v", "ignored"}, {dir.board()}, dir.path, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kStartupLines +
                         "argv[1]=clip.m2v\r\n"
                         "play clip.m2v...\r\n"
                         "Could not open file clip.m2v \n");
}

TEST(Startup, FloatjukeChoosesThePlayerByName) {
    {
        run_dir dir;
        proc_result r = run_program({kJuke, "clip.m2v", "song.MP3"}, {dir.board()}, dir.path, 60);
        // 255 is how an exit status of -1 reads once cut to eight bits. The upper-case ".MP3"
        // matches neither ending, so the run ends by itself and needs no stop.
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(has(r.err, "song.MP3 does not like a wav/mp3 file\n")) << r.err;
        EXPECT_TRUE(has(r.out, "argv[1]=clip.m2v\r\n"));
    }
    {
        // ".wav" is looked for first; the missing file is tried every second
        // and reported on the first pass (then once a minute).
        run_dir dir;
        proc_result r =
            run_program({kJuke, "clip.m2v", "a.wav.mp3"}, {dir.board(",stop=3")}, dir.path, 120);
        EXPECT_EQ(r.status, 0) << r.err;
        size_t passes = 0;
        // `at` moves one past each match; otherwise the same message would be found forever.
        for (size_t at = 0; (at = r.err.find("Wav File Open error\n", at)) != std::string::npos;
             ++at)
            ++passes;
        EXPECT_EQ(passes, 1u) << r.err;
        // This is the MP3 player's wording, so its absence shows that the name went to the WAV
        // player alone.
        EXPECT_FALSE(has(r.err, "can not open")) << r.err;
    }
    {
        // Without a second argument the default MP3 is tried, over and over.
        run_dir dir;
        // The retries have no end of their own; the stop at 3 s ends the run with status 0.
        proc_result r = run_program({kJuke}, {dir.board(",stop=3")}, dir.path, 120);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "File TheDawn.mp3 can not open\n")) << r.err;
        EXPECT_TRUE(has(r.out, "play v1_640x480.m2v...\r\n"));
        EXPECT_FALSE(has(r.out, "argv[1]="));
    }
}

TEST(Startup, OverlongNamesAreRefusedNotCut) {
    // The names count the full length with the four-character extension: 59 + 4 = 63 is accepted,
    // 60 + 4 = 64 refused. For audio, 123 + 4 = 127 is accepted and 124 + 4 = 128 refused.
    const std::string video63(59, 'v'), video64(60, 'v');
    const std::string audio127(123, 'a'), audio128(124, 'a');
    struct {
        std::string prog;
        std::vector<std::string> args;
        bool refused;
    } cases[] = {
        {kShow, {video63 + ".m2v"}, false},
        {kShow, {video64 + ".m2v"}, true},
        {kJuke, {video64 + ".m2v", "x.wav"}, true},
        {kJuke, {"clip.m2v", audio127 + ".wav"}, false},
        {kJuke, {"clip.m2v", audio128 + ".wav"}, true},
    };
    for (const auto& c : cases) {
        run_dir dir;
        std::vector<std::string> argv = {c.prog};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        proc_result r = run_program(argv, {dir.board(",stop=1")}, dir.path, 60);
        // Labels a failure with the name under test: only the long audio names exceed 100
        // characters, as the video names end at 64.
        const std::string name = c.args.back().size() > 100 ? c.args.back() : c.args.front();
        if (c.refused) {
            EXPECT_NE(r.status, 0) << name;
            EXPECT_EQ(r.out, "") << name;  // nothing started
            EXPECT_TRUE(has(r.err, "longer than")) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
            // The full video name must reappear, which shows it was not cut. For the 127-character
            // audio name, acceptance shows only in the exit status.
            EXPECT_TRUE(has(r.out, "play " + c.args.front() + "...\r\n")) << r.out;
        }
    }
}
