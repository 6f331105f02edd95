// SPDX-License-Identifier: GPL-2.0-or-later
// The capture folder is the board's, and the user's files in and around it
// stay theirs: a start that is refused leaves the folder byte for byte as
// it was, a second run into a held folder is refused, an input or a path
// that is a capture is refused, a run removes only the board's own names,
// and a signal at any moment of the start ends with whole captures.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

namespace fs = std::filesystem;

// Every file under `dir` by its path there, with its bytes (a symbolic
// link by where it leads).
std::map<std::string, std::string> files_in(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).native();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).native();
        else if (e.is_regular_file())
            files[name] = read_file(e.path());
    }
    return files;
}

// A run's folder: the demo media copied in (so that hard links can be made
// to them), an earlier run's captures in out/ and files of the user's own
// beside them, some with names like the board's.
struct folder {
    std::string dir = make_temp_dir("folder");
    std::string out = dir + "/out";
    folder() {
        for (const char* name : {"v1_640x480.m2v", "Angle.mp3", "TheDawn.mp3"})
            fs::copy_file(demo_media_dir() + "/" + name, dir + "/" + name);
        const proc_result r =
            run_program({FLOATSHOW_PATH}, {board_env(out, "quiet=1,stop=2,snap=10")}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const char* name : {"notes.txt", "audio-0.wav", "audio-1.wav", "audio-02.wav",
                                 "snap/0000001.png", "snap/key-0001.png", "snap/000000.png"})
            std::ofstream(out + "/" + name) << "the user's " << name;
    }
    ~folder() { fs::remove_all(dir); }
};

}  // namespace

TEST(CaptureFolder, ARefusedStartLeavesTheFolderAsItWas) {
    folder f;
    const std::string& out = f.out;
    ASSERT_TRUE(fs::exists(out + "/snap/000010.png"));
    // Names that reach the captures from outside.
    fs::create_symlink(out + "/audio.wav", f.dir + "/linked.mp3");
    fs::create_hard_link(out + "/summary.json", f.dir + "/hard.wav");
    fs::create_symlink("out/shown.bgr0", f.dir + "/later.m2v");
    fs::create_symlink(out + "/events.csv", f.dir + "/rec.mkv");
    const std::string in_folder = "is a capture in " + out + ", which the run would overwrite";
    const std::string juke = FLOATJUKE_PATH, show = FLOATSHOW_PATH;
    const struct {
        std::vector<std::string> argv;
        std::string settings;
        std::vector<std::string> env;
        std::string line;  // what stderr says, all of it
    } cases[] = {
        {{show},
         "timeline=" + f.dir + "/no/such/t.json",
         {},
         "cannot write " + f.dir + "/no/such/t.json: No such file or directory"},
        {{show},
         "record=" + f.dir + "/no/such/r.mkv",
         {},
         "cannot write " + f.dir + "/no/such/r.mkv: No such file or directory"},
        {{show},
         "view=window",
         {"DISPLAY", "WAYLAND_DISPLAY"},
         "view=window: no display: DISPLAY and WAYLAND_DISPLAY are unset"},
        // The files it would have written outside the folder are not left
        // behind either.
        {{show},
         "view=window,timeline=" + f.dir + "/t.json,record=" + f.dir + "/r.mkv",
         {"DISPLAY", "WAYLAND_DISPLAY"},
         "view=window: no display: DISPLAY and WAYLAND_DISPLAY are unset"},
        {{juke, "v1_640x480.m2v", "out/audio.wav"},
         "",
         {},
         "the program's input out/audio.wav " + in_folder + "; move it out of the folder"},
        {{juke, "v1_640x480.m2v", "linked.mp3"},
         "",
         {},
         "the program's input linked.mp3 " + in_folder + "; move it out of the folder"},
        {{juke, "v1_640x480.m2v", "hard.wav"},
         "",
         {},
         "the program's input hard.wav " + in_folder + "; move it out of the folder"},
        {{show, "out/snap/000010.png"},
         "",
         {},
         "the program's input out/snap/000010.png " + in_folder + "; move it out of the folder"},
        {{show, "later.m2v"},
         "frames=1",
         {},
         "the program's input later.m2v " + in_folder + "; move it out of the folder"},
        {{show},
         "timeline=" + out + "/events.csv",
         {},
         "timeline=" + out + "/events.csv is one of the captures in " + out +
             "; name a file outside them"},
        {{show},
         "timeline=" + out + "/summary.json",
         {},
         "timeline=" + out + "/summary.json is one of the captures in " + out +
             "; name a file outside them"},
        {{show},
         "record=rec.mkv",
         {},
         "record=rec.mkv is one of the captures in " + out + "; name a file outside them"},
    };
    const auto before = files_in(f.dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back() + " " + c.settings);
        std::vector<std::string> env = c.env;
        env.push_back(
            board_env(out, "quiet=1,stop=2" + (c.settings.empty() ? "" : "," + c.settings)));
        const proc_result r = run_program(c.argv, env, f.dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "virtual board: " + c.line + "\n");
        EXPECT_EQ(r.out, "") << "the program never started";
        EXPECT_EQ(files_in(f.dir), before);
    }
}

TEST(CaptureFolder, ARunRemovesOnlyTheBoardsOwnNames) {
    folder f;
    const auto before = files_in(f.out);
    const proc_result r =
        run_program({FLOATSHOW_PATH}, {board_env(f.out, "quiet=1,stop=1,snap=0")}, f.dir);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto after = files_in(f.out);
    for (const auto& [name, bytes] : before) {
        if (bytes.starts_with("the user's")) {
            EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
        }
    }
    EXPECT_FALSE(after.count("snap/000010.png")) << "the earlier run's snapshot stays";
}

TEST(CaptureFolder, ASecondRunIntoAHeldFolderIsRefusedNamingTheFirst) {
    folder f;
    const pid_t first =
        start_program({FLOATSHOW_PATH}, board_env(f.out, "quiet=1,pace=realtime"), f.dir);
    // The first run holds the folder once its events have begun.
    const std::string events = f.out + "/events.csv";
    const std::string old_events = read_file(events);
    for (int i = 0; i < 5000 && read_file(events) == old_events; ++i) usleep(1000);
    const auto during = files_in(f.dir);
    const proc_result second =
        run_program({FLOATJUKE_PATH}, {board_env(f.out, "quiet=1,stop=1")}, f.dir);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "virtual board: the capture folder " + f.out +
                              " is in use by another run (process " + std::to_string(first) +
                              ")\n");
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(files_in(f.dir).count("out/summary.json"), during.count("out/summary.json"));

    bool by_signal = false;
    EXPECT_EQ(kill_and_wait(first, SIGTERM, &by_signal), 143);
    EXPECT_FALSE(by_signal);
    const json_object s = read_summary(f.out);
    EXPECT_EQ(s["end"], "signal");
    EXPECT_EQ(s["exit_status"], 143);
    EXPECT_EQ(s["capture_errors"], nlohmann::json::array());
}

TEST(CaptureFolder, AFolderWithoutRoomIsRefusedWithTheRealCause) {
    // A file system of the run's own (a tmpfs in a user namespace) too small
    // for the summary's room, with an earlier run's files on it.
    if (run_program({"/usr/bin/unshare", "-rm", "/bin/true"}, {}).status != 0)
        GTEST_SKIP() << "no user namespaces here";
    folder f;
    const std::string script =
        "mkdir -p \"$1/disk\" && mount -t tmpfs -o size=40k tmpfs \"$1/disk\" || exit 99; "
        "mkdir -p \"$1/disk/out/snap\" && : > \"$1/disk/out/.board.lock\" && cp "
        "\"$1/out/events.csv\" \"$1/out/notes.txt\" \"$1/disk/out/\" "
        "&& ls -a \"$1/disk/out\" > \"$1/before\" && cat \"$1/disk/out/events.csv\" >> "
        "\"$1/before\" || exit 98; "
        "FLOAT_BOARD=\"virtual,pace=fast,quiet=1,stop=1,out=$1/disk/out\" \"$2\"; rc=$?; "
        "ls -a \"$1/disk/out\" > \"$1/after\"; cat \"$1/disk/out/events.csv\" >> \"$1/after\"; "
        "exit $rc";
    const proc_result r = run_program(
        {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script, "sh", f.dir, FLOATSHOW_PATH}, {},
        f.dir);
    ASSERT_LT(r.status, 98) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "virtual board: cannot write " + f.dir +
                         "/disk/out/summary.json: No space left on device\n");
    EXPECT_EQ(read_file(f.dir + "/after"), read_file(f.dir + "/before"));
}

TEST(CaptureFolder, ASignalAtAnyMomentOfTheStartEndsWithWholeCaptures) {
    // A recording makes the start long; the signal comes before, during and
    // after it.
    folder f;
    const std::vector<std::string> argv = {FLOATSHOW_PATH};
    for (const int sig : {SIGINT, SIGTERM}) {
        for (int delay_us = 0; delay_us <= 60000; delay_us += 6000) {
            SCOPED_TRACE(std::string(sigabbrev_np(sig)) + " after " + std::to_string(delay_us));
            const std::string out = f.dir + "/sig";
            const std::string rec = f.dir + "/sig.mkv";
            const pid_t pid = start_program(argv, board_env(out, "quiet=1,record=" + rec), f.dir);
            usleep(useconds_t(delay_us));
            bool by_signal = false;
            EXPECT_EQ(kill_and_wait(pid, sig, &by_signal), 128 + sig);
            // The default action is taken only before the board touches anything.
            if (by_signal) {
                EXPECT_FALSE(fs::exists(out));
            }
            if (fs::exists(out)) {
                const json_object s = read_summary(out);
                EXPECT_EQ(s["end"], "signal");
                EXPECT_EQ(s["exit_status"], 128 + sig);
                EXPECT_TRUE(read_wav(out + "/audio.wav").ok);
                const csv_table t = read_events(out);
                for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.header->size());
                EXPECT_FALSE(fs::exists(out + "/summary.json.part"));
            }
            fs::remove_all(out);
            fs::remove(rec);
        }
    }
}

TEST(CaptureFolder, AHardKillLeavesAWavThatReadersTake) {
    // Killed at moments around the first second of sound, in fast pace:
    // whenever audio.wav is there, Python's wave module and sox open it. The
    // moments count from the file's making, so that a slow start (a loaded
    // machine, a sanitizer build) does not move them all before it.
    folder f;
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    int seen = 0;
    for (int delay_us = 0; delay_us <= 300000; delay_us += 12000) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(delay_us));
        const std::string out = f.dir + "/kill";
        const pid_t pid = start_program(argv, board_env(out, "quiet=1,snap=0"), f.dir);
        for (int i = 0; i < 2000 && !fs::exists(out + "/audio.wav"); ++i) usleep(5000);
        usleep(useconds_t(delay_us));
        kill_and_wait(pid, SIGKILL);
        const std::string wav = out + "/audio.wav";
        if (fs::exists(wav)) {
            ++seen;
            EXPECT_EQ(
                run_program(
                    {"/usr/bin/python3", "-c", "import sys, wave; wave.open(sys.argv[1])", wav}, {})
                    .status,
                0);
            const proc_result sox = run_program({"/usr/bin/sox", wav, "-n", "stat"}, {});
            EXPECT_EQ(sox.status, 0) << sox.err;
            EXPECT_TRUE(read_wav(wav).ok);
        }
        fs::remove_all(out);
    }
    EXPECT_GT(seen, 5) << "too few kills came after the file was made";
}

TEST(CaptureFolder, FilesTooSmallToPlaySaySoInOneLine) {
    folder f;
    auto cut = [&](const char* from, const char* to, size_t n) {
        const std::string bytes = read_file(f.dir + "/" + from).substr(0, n);
        std::ofstream(f.dir + "/" + to, std::ios::binary) << bytes;
    };
    cut("v1_640x480.m2v", "v4.m2v", 4);
    cut("v1_640x480.m2v", "v11.m2v", 11);
    cut("Angle.mp3", "s4.mp3", 4);
    cut("Angle.mp3", "s11.mp3", 11);
    cut("Angle.mp3", "s100.mp3", 100);
    // A WAV of its header only, and one whose header claims 65535 channels
    // in frames of 4 bytes.
    ASSERT_EQ(run_program({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                           f.dir + "/full.wav", "synth", "3", "sine", "440"},
                          {})
                  .status,
              0);
    cut("full.wav", "h44.wav", 44);
    std::string crowded = read_file(f.dir + "/full.wav");
    crowded[22] = crowded[23] = char(0xFF);
    std::ofstream(f.dir + "/crowded.wav", std::ios::binary) << crowded;

    const std::string video_line =
        "[FRAME 0] refused the video file: it holds no whole sequence header";
    const struct {
        const char* video;
        const char* song;
        std::string line;
    } cases[] = {
        {"v4.m2v", "TheDawn.mp3", video_line},
        {"v11.m2v", "TheDawn.mp3", video_line},
        {"v1_640x480.m2v", "s4.mp3", "Mp3 file not played: no frame of s4.mp3 could be decoded"},
        {"v1_640x480.m2v", "s11.mp3", "Mp3 file not played: no frame of s11.mp3 could be decoded"},
        {"v1_640x480.m2v", "s100.mp3",
         "Mp3 file not played: no frame of s100.mp3 could be decoded"},
        {"v1_640x480.m2v", "h44.wav", "Wav file not played: no sample data"},
        {"v1_640x480.m2v", "crowded.wav",
         "Wav file not played: 65535 channels of 16 bits in frames of 4 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " " + c.song);
        const proc_result r = run_program({FLOATJUKE_PATH, c.video, c.song},
                                          {board_env(f.out, "quiet=1,stop=3,snap=0")}, f.dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line + "\n");
        const json_object s = read_summary(f.out);
        if (c.line == video_line) {
            EXPECT_EQ(s["pictures_shown"], 0);
            EXPECT_GT(s["sample_pairs"].get<long>(), 0);
        } else {
            EXPECT_GT(s["pictures_shown"].get<long>(), 0);
            EXPECT_EQ(s["sample_pairs"], 0);
        }
    }
}

TEST(CaptureFolder, AHardKillLeavesWholePicturesInShownBgr0) {
    // Fast pace gives the same pictures every run: what a killed run left
    // is the whole run's file cut after a picture.
    folder f;
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    const std::string settings = "quiet=1,snap=0,frames=1,stop=20";
    const proc_result whole = run_program(argv, {board_env(f.out, settings)}, f.dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string all = read_file(f.out + "/shown.bgr0");
    constexpr size_t kPicture = 640 * 480 * 4;
    ASSERT_GT(all.size(), 100 * kPicture);
    int cut = 0;
    for (int delay_us = 50000; delay_us <= 500000; delay_us += 50000) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(delay_us));
        const std::string out = f.dir + "/kill";
        const pid_t pid = start_program(argv, board_env(out, settings), f.dir);
        usleep(useconds_t(delay_us));
        // The writer finishes the picture it has once the board is gone.
        kill_and_wait(pid, SIGKILL);
        const std::string path = out + "/shown.bgr0";
        const std::string left = read_file(path);
        EXPECT_EQ(left.size() % kPicture, 0u) << left.size();
        EXPECT_TRUE(all.compare(0, left.size(), left) == 0);
        if (!left.empty() && left.size() < all.size()) ++cut;
        fs::remove_all(out);
    }
    EXPECT_GT(cut, 5) << "too few kills came while pictures were being written";
}
