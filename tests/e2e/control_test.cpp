// SPDX-License-Identifier: GPL-2.0-or-later
// The control socket driven from outside as a user drives it: float-board-ctl
// and socat against floatshow on the virtual board, the captures checked
// against runs set up by FLOAT_BOARD alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

// Most tests start floatshow through controlled_run, send requests with ctl or raw lines with
// socat_lines, reap the program with wait, and only then read its capture folder, once the program
// is done writing. Starting with paused=1 lets requests land before board time moves, which makes
// their effect repeatable. Expected captures mostly come from a second run given matching settings
// and no socket; the files are compared byte for byte, so these tests rely on fast-paced runs
// being deterministic.
const std::string kShow = FLOATSHOW_PATH;
const std::string kCtl = FLOAT_BOARD_CTL_PATH;

// A program started on the board with a control socket in its run folder.
struct controlled_run {
    std::string dir, out, sock;
    pid_t pid = -1;
    mode_t sock_mode = 0;

    // Returns once the socket exists, so callers can send requests at once. Settings are spliced
    // into the comma-separated list: "paused=1,stop=3" gives
    // "FLOAT_BOARD=virtual,pace=fast,quiet=1,control=<dir>/board.sock,paused=1,stop=3,out=<dir>/out".
    explicit controlled_run(const std::string& settings, const std::string& pace = "fast") {
        dir = make_temp_dir("control");
        out = dir + "/out";
        sock = dir + "/board.sock";
        const std::string env = "FLOAT_BOARD=virtual,pace=" + pace + ",quiet=1,control=" + sock +
                                (settings.empty() ? "" : "," + settings) + ",out=" + out;
        // In the media's folder, where floatshow finds its song.
        pid = start_program({kShow, "v1_640x480.m2v"}, env, demo_media_dir());
        // Zeroed so that if the socket never appears, sock_mode is 0 and a check with S_ISSOCK
        // fails.
        struct stat st {};
        // Polls every 2 ms, 15000 times at most, so about 30 s of sleeping before it gives up
        // without an error of its own.
        for (int i = 0; i < 15000 && lstat(sock.c_str(), &st) != 0; ++i) usleep(2000);
        sock_mode = st.st_mode;
    }
    // Folds both kinds of ending into one number as a shell does: the exit status, or 128 plus the
    // signal. Clearing pid keeps the destructor from signalling a process id that is already
    // reaped; a second call finds no child and returns 0.
    int wait() {
        int ws = 0;
        if (pid > 0) waitpid(pid, &ws, 0);
        pid = -1;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
    // A failed ASSERT leaves a test early with the program perhaps still paused, so it is killed
    // and reaped here. The folder goes last, when the program can no longer write into it.
    ~controlled_run() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            wait();
        }
        std::filesystem::remove_all(dir);
    }
    json_object summary() const { return read_summary(out); }
    csv_table events() const { return read_events(out); }
};

// The status stays -1 until a command has run, so a fresh reply never looks like a success.
struct ctl_reply {
    int status = -1;
    nlohmann::json json;
    std::string out, err;
};

// Runs float-board-ctl to its end, with args as one argument of JSON text, left out when empty.
// Output that is not JSON gives a discarded value instead of an exception, so status has to be
// checked before json is relied on.
ctl_reply ctl(const controlled_run& r, const std::string& command, const std::string& args = "") {
    std::vector<std::string> argv{kCtl, r.sock, command};
    if (!args.empty()) argv.push_back(args);
    const proc_result p = run_program(argv, {}, r.dir, 120);
    ctl_reply c{p.status, nlohmann::json::parse(p.out, nullptr, false), p.out, p.err};
    return c;
}

// The lines socat gets back for `input` sent as it is, the connection
// then half-closed.
std::vector<nlohmann::json> socat_lines(const controlled_run& r, const std::string& input) {
    // The input goes through a file, not the shell's command text, so quotes, zero bytes and a
    // 70000-character line reach socat unchanged.
    const std::string in = r.dir + "/socat-in";
    {
        FILE* f = fopen(in.c_str(), "wb");
        fwrite(input.data(), 1, input.size(), f);
        fclose(f);
    }
    // At the end of its input socat shuts down its sending side, then waits up to 30 s for the
    // other side; its default of half a second could cut off slow replies.
    const proc_result p = run_program(
        {"/bin/sh", "-c", "exec socat -t 30 - UNIX-CONNECT:" + r.sock + " < " + in}, {}, r.dir);
    std::vector<nlohmann::json> lines;
    size_t at = 0;
    while (at < p.out.size()) {
        // A last line without a newline still counts. For "a\nb" the first newline is at 1 and the
        // next search finds none, so the minimum gives 3, "b" is taken, and at becomes 4, which
        // ends the loop.
        const size_t nl = std::min(p.out.find('\n', at), p.out.size());
        lines.push_back(nlohmann::json::parse(p.out.substr(at, nl - at), nullptr, false));
        at = nl + 1;
    }
    return lines;
}

// Keeps both kinds of row in file order, since a subscriber gets an event for either; a test that
// counts pictures must filter out frame-start itself.
std::vector<csv_row> frame_rows(const csv_table& events) {
    std::vector<csv_row> rows;
    for (const csv_row& row : events.rows)
        if (row["event"] == "frame" || row["event"] == "frame-start") rows.push_back(row);
    return rows;
}

// The pixels of a PNG as the real consumer reads them.
std::string png_pixels(const std::string& path) {
    // Decoding to raw RGB, three bytes a pixel with no header, makes the comparison one of pixels,
    // whatever the PNG compression did.
    const proc_result p = run_program(
        {"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
        {});
    EXPECT_EQ(p.status, 0) << p.err;
    return p.out;
}

// What a fast run's captures hold, but for why it ended.
std::string without_end(std::string summary) {
    // Cuts from the key up to, but not including, the newline, so the line stays as a blank one in
    // both texts compared. Text without the key comes back unchanged.
    const size_t at = summary.find("\"end\":");
    if (at != std::string::npos) summary.erase(at, summary.find('\n', at) - at);
    return summary;
}

TEST(Control, RunUntilAPictureThenSnapshotIsThatPicturesSnapAndStatus) {
    controlled_run r("paused=1");
    EXPECT_TRUE(S_ISSOCK(r.sock_mode));
    EXPECT_EQ(r.sock_mode & 0777, 0600u);
    const ctl_reply until = ctl(r, "run-until", R"({"picture": 100})");
    ASSERT_EQ(until.status, 0) << until.out << until.err;
    EXPECT_EQ(until.json["return"]["picture"], 100);
    const ctl_reply status = ctl(r, "query-status");
    ASSERT_EQ(status.status, 0) << status.out;
    const nlohmann::json& s = status.json["return"];
    EXPECT_EQ(s["pictures"], 100);
    EXPECT_EQ(s["paused"], true);
    EXPECT_EQ(s["time_ns"], until.json["return"]["time_ns"]);
    // The run is still held at picture 100, so this snapshot shows the same moment as the status
    // read above.
    ASSERT_EQ(ctl(r, "snapshot", R"({"path": ")" + r.dir + R"(/p100.png"})").status, 0);
    const std::string mine = png_pixels(r.dir + "/p100.png");
    const ctl_reply stop = ctl(r, "stop");
    EXPECT_EQ(stop.out, "{\"return\":{}}\n");
    EXPECT_EQ(r.wait(), 0);
    EXPECT_NE(access(r.sock.c_str(), F_OK), 0) << "the socket is left";
    EXPECT_EQ(r.summary()["end"], "control");

    // The shown picture is the 100th frame row, as events.csv has it.
    std::vector<csv_row> pictures;
    for (const csv_row& row : frame_rows(r.events()))
        if (row["event"] == "frame") pictures.push_back(row);
    // Exactly 100 also shows that no further picture came between the hold and the stop.
    ASSERT_EQ(pictures.size(), 100u);
    EXPECT_EQ(pictures.back()["checksum"], s["checksum"]);
    EXPECT_EQ(pictures.back()["frame"], std::to_string(s["frame"].get<int>()));
    // The capture has microseconds and the status nanoseconds; integer division drops the rest, so
    // 4000123456 ns matches 4000123.
    EXPECT_EQ(std::stoll(pictures.back()["t_us"]), s["time_ns"].get<int64_t>() / 1000);

    // A run that snaps every 100th picture shows the same pixels.
    const double t = double(s["time_ns"].get<int64_t>()) / 1e9 + 0.5;
    // Stops half a second after the held picture, so that picture's snapshot is surely written
    // before the run ends.
    const board_run snap = run_on_board(
        {kShow, "v1_640x480.m2v"}, "quiet=1,snap=100,stop=" + std::to_string(t), demo_media_dir());
    ASSERT_EQ(snap.proc.status, 0) << snap.proc.err;
    const std::string theirs = png_pixels(snap.out + "/" + sim::snapshot_name(100));
    EXPECT_EQ(mine.size(), size_t(1920 * 1080 * 3));
    // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two 6220800-byte
    // strings.
    EXPECT_TRUE(mine == theirs) << "the snapshot differs from snap=100's";
    std::filesystem::remove_all(snap.dir);
}

TEST(Control, RunUntilATimeThenStopCapturesWhatStopThereCaptures) {
    controlled_run r("paused=1");
    ASSERT_EQ(ctl(r, "run-until", R"({"time_ns": 3000000000})").status, 0);
    ASSERT_EQ(ctl(r, "stop").status, 0);
    EXPECT_EQ(r.wait(), 0);
    const board_run ref =
        run_on_board({kShow, "v1_640x480.m2v"}, "quiet=1,stop=3", demo_media_dir());
    ASSERT_EQ(ref.proc.status, 0) << ref.proc.err;
    EXPECT_EQ(read_file(r.out + "/events.csv"), ref.file("events.csv"));
    EXPECT_EQ(read_file(r.out + "/audio.wav"), ref.file("audio.wav"));
    // Only the reason for the end may differ: one run was stopped over the socket, the other by
    // its stop setting.
    EXPECT_EQ(without_end(read_file(r.out + "/summary.json")),
              without_end(ref.file("summary.json")));
    std::filesystem::remove_all(ref.dir);
}

TEST(Control, ASubscribersFrameSelectsAreEventsCsvsFrameRows) {
    // Paused so that the subscription is in place before the first frame is selected; otherwise
    // the event list could lack its first rows.
    controlled_run r("paused=1,stop=60");
    const std::string watched = r.dir + "/watch.txt";
    const pid_t watcher =
        start_program({kCtl, r.sock, "watch", "frame-select"}, "X=1", r.dir, watched);
    // Its first line is the subscription's reply: from then on it hears all.
    for (int i = 0; i < 15000 && read_file(watched).find('\n') == std::string::npos; ++i)
        usleep(2000);
    ASSERT_EQ(ctl(r, "resume").status, 0);
    EXPECT_EQ(r.wait(), 0);
    int ws = 0;
    // The watcher must end by itself when the run does. Waiting for it also means its output file
    // is complete before it is read.
    waitpid(watcher, &ws, 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);

    const std::string text = read_file(watched);
    std::vector<nlohmann::json> events;
    size_t at = text.find('\n') + 1;
    EXPECT_EQ(nlohmann::json::parse(text.substr(0, at)),
              nlohmann::json::parse(R"({"return": {"events": ["frame-select"]}})"));
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        events.push_back(nlohmann::json::parse(text.substr(at, nl - at)));
        at = nl + 1;
    }
    const std::vector<csv_row> rows = frame_rows(r.events());
    ASSERT_EQ(events.size(), rows.size());
    // 60 s at that rate is 1500 pictures; the bound leaves 100 for the start-up.
    EXPECT_GT(rows.size(), 1400u);  // 60 s at 25 pictures a second
    for (size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::json& e = events[i];
        ASSERT_EQ(e["event"], "frame-select");
        EXPECT_FALSE(e.contains("dropped")) << e;
        EXPECT_EQ(std::to_string(e["time_ns"].get<int64_t>() / 1000), rows[i]["t_us"]) << i;
        EXPECT_EQ(e["data"]["start"].get<bool>(), rows[i]["event"] == "frame-start") << i;
        EXPECT_EQ(std::to_string(e["data"]["frame"].get<int>()), rows[i]["frame"]) << i;
        EXPECT_EQ(e["data"]["checksum"], rows[i]["checksum"]) << i;
    }
}

TEST(Control, InRealTimeBoardTimeStandsStillBetweenPauseAndResume) {
    // Real-time pace ties board time to the clock on the wall, so the sleeps below would show any
    // time that leaks through the pause.
    controlled_run r("view=none,sound=0", "realtime");
    ASSERT_EQ(ctl(r, "pause").status, 0);
    const int64_t t1 = ctl(r, "query-status").json["return"]["time_ns"];
    usleep(300000);
    const nlohmann::json s2 = ctl(r, "query-status").json["return"];
    EXPECT_EQ(s2["time_ns"], t1);
    EXPECT_EQ(s2["paused"], true);
    ASSERT_EQ(ctl(r, "resume").status, 0);
    usleep(100000);
    const nlohmann::json s3 = ctl(r, "query-status").json["return"];
    // Only that time moved is checked, not by how much, since that depends on how the machine
    // schedules the program.
    EXPECT_GT(s3["time_ns"].get<int64_t>(), t1);
    EXPECT_EQ(s3["paused"], false);
    ASSERT_EQ(ctl(r, "stop").status, 0);
    EXPECT_EQ(r.wait(), 0);
}

TEST(Control, AFaultSetAtTheStartGivesTheCapturesOfTheSameFaultSetting) {
    for (const char* fault : {"fifo-full", "i2c-busy", "i2c-nack"}) {
        SCOPED_TRACE(fault);
        controlled_run r("paused=1,stop=3");
        const ctl_reply set = ctl(r, "fault", std::string(R"({"set": ")") + fault + "\"}");
        ASSERT_EQ(set.status, 0) << set.out;
        EXPECT_EQ(set.json["return"]["faults"], nlohmann::json::array({fault}));
        ASSERT_EQ(ctl(r, "resume").status, 0);
        const int status = r.wait();
        const board_run ref =
            run_on_board({kShow, "v1_640x480.m2v"}, std::string("quiet=1,stop=3,fault=") + fault,
                         demo_media_dir());
        // Compared with the reference and not with 0, because a fault may change how the program
        // exits.
        EXPECT_EQ(status, ref.proc.status);
        EXPECT_EQ(read_file(r.out + "/events.csv"), ref.file("events.csv"));
        EXPECT_EQ(read_file(r.out + "/summary.json"), ref.file("summary.json"));
        std::filesystem::remove_all(ref.dir);
    }
}

TEST(Control, AFaultAtATimeComesThereAsOneSetAtARunUntilPointThere) {
    const std::string set = R"({"set": "fifo-full"})";
    controlled_run timed("paused=1,stop=4");
    // The part after @ is board time in seconds: 2 here is the 2000000000 ns at which the second
    // run is held.
    const ctl_reply r = ctl(timed, "fault", R"({"set": "fifo-full@2"})");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.json["return"]["faults"], nlohmann::json::array()) << "on before its time";
    ASSERT_EQ(ctl(timed, "resume").status, 0);
    EXPECT_EQ(timed.wait(), 0);

    controlled_run held("paused=1,stop=4");
    ASSERT_EQ(ctl(held, "run-until", R"({"time_ns": 2000000000})").status, 0);
    ASSERT_EQ(ctl(held, "fault", set).status, 0);
    ASSERT_EQ(ctl(held, "resume").status, 0);
    EXPECT_EQ(held.wait(), 0);
    EXPECT_EQ(read_file(timed.out + "/events.csv"), read_file(held.out + "/events.csv"));
    EXPECT_EQ(read_file(timed.out + "/summary.json"), read_file(held.out + "/summary.json"));

    // And it did something: without it the DAC plays on. The video goes on
    // as it does without it, so both runs went on past the point: threads
    // let go there and not yet back on a core once ended a run there.
    const board_run none =
        run_on_board({kShow, "v1_640x480.m2v"}, "quiet=1,stop=4", demo_media_dir());
    EXPECT_LT(timed.summary()["sample_pairs"].get<uint64_t>(),
              none.summary()["sample_pairs"].get<uint64_t>());
    EXPECT_EQ(timed.summary()["pictures_shown"], none.summary()["pictures_shown"]);
    std::filesystem::remove_all(none.dir);
}

TEST(Control, ASignalEndsTheRunAndTakesTheSocketAway) {
    controlled_run r("paused=1");
    // An answered request shows the program is up and serving before the signal is sent.
    ASSERT_EQ(ctl(r, "query-status").status, 0);
    kill(r.pid, SIGTERM);
    // 128 + 15 is 143. The helper gives this both for death by the signal and for a plain exit
    // with 143.
    EXPECT_EQ(r.wait(), 128 + SIGTERM);
    EXPECT_NE(access(r.sock.c_str(), F_OK), 0) << "the socket is left";
    EXPECT_EQ(r.summary()["end"], "signal");
}

TEST(Control, APathThatIsNoSocketOrCannotBeMadeIsRefusedBeforeTheStart) {
    const std::string dir = make_temp_dir("control-refused");
    const std::string file = dir + "/plain";
    fclose(fopen(file.c_str(), "w"));
    // The first path exists as an ordinary file, the second lies in a folder that does not exist.
    for (const std::string& path : {file, dir + "/no-such-folder/board.sock"}) {
        const proc_result p =
            run_program({kShow}, {board_env(dir + "/out", "quiet=1,stop=1,control=" + path)}, dir);
        EXPECT_EQ(p.status, 1) << path;
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        EXPECT_NE(p.err.find("control=" + path + ": "), std::string::npos) << p.err;
        EXPECT_NE(access((dir + "/out").c_str(), F_OK), 0) << "the capture folder was made";
    }
    // A socket left by a killed run is taken over.
    {
        controlled_run killed("paused=1");
        kill(killed.pid, SIGKILL);
        killed.wait();
        // Checks the premise: SIGKILL leaves no chance to clean up, so the old socket file must
        // still be there.
        ASSERT_EQ(access(killed.sock.c_str(), F_OK), 0);
        const pid_t again = start_program(
            {kShow}, board_env(killed.dir + "/out2", "quiet=1,paused=1,control=" + killed.sock),
            demo_media_dir());
        // The new process takes over the reaped one's slot, so wait and the destructor act on it.
        killed.pid = again;
        ctl_reply st;
        // The stale socket file already exists, so its presence cannot show readiness as it does
        // in the constructor; only an answered request can.
        for (int i = 0; i < 500 && (st = ctl(killed, "query-status")).status != 0; ++i)
            usleep(10000);
        EXPECT_EQ(st.status, 0) << st.err;
        ASSERT_EQ(ctl(killed, "stop").status, 0);
        EXPECT_EQ(killed.wait(), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(Control, BadInputGetsAnErrorOrAClosedConnectionAndTheRunGoesOn) {
    controlled_run r("paused=1,stop=5");
    const std::string all = R"({"execute": "subscribe", "arguments": {"events": [)"
                            R"("frame-select", "underrun", "pass-gap", "overrun", "fifo-clear",)"
                            R"("codec-write", "guest-error", "bus-error", "capture-failure",)"
                            R"("snapshot"]}})";
    // Clients that never speak, and one that subscribes to everything and
    // never reads, are there through the whole run.
    std::vector<pid_t> hangers;
    for (int i = 0; i < 3; ++i)
        hangers.push_back(start_program(
            {"/bin/sh", "-c", "sleep 20 | exec socat - UNIX-CONNECT:" + r.sock}, "X=1", r.dir));
    // With -u socat only carries data towards the socket, so the replies and events sent to this
    // client are never read.
    hangers.push_back(
        start_program({"/bin/sh", "-c",
                       "(echo '" + all + "'; sleep 20) | exec socat -u - UNIX-CONNECT:" + r.sock},
                      "X=1", r.dir));

    struct bad_case {
        const char* what;
        std::string input;
        // An empty string stands for a successful reply.
        std::vector<std::string> classes;  // of the replies, in order
    };
    const std::vector<bad_case> cases = {
        {"malformed JSON", "{\"execute\":\n", {"ParseError"}},
        {"not an object", "[1, 2]\n", {"ParseError"}},
        {"unknown command", "{\"execute\": \"warp\", \"id\": 7}\n", {"CommandNotFound"}},
        {"wrong argument type",
         R"({"execute": "run-until", "arguments": {"picture": "x"}})"
         "\n",
         {"InvalidArgument"}},
        {"both of one-of",
         R"({"execute": "run-until", "arguments": {"picture": 1, "time_ns": 1}})"
         "\n",
         {"InvalidArgument"}},
        {"unknown event",
         R"({"execute": "subscribe", "arguments": {"events": ["nope"]}})"
         "\n",
         {"InvalidArgument"}},
        {"missing argument",
         R"({"execute": "snapshot"})"
         "\n",
         {"InvalidArgument"}},
        {"arguments not an object",
         R"({"execute": "query-status", "arguments": 5})"
         "\n",
         {"InvalidArgument"}},
        {"unknown fault",
         R"({"execute": "fault", "arguments": {"set": "open"}})"
         "\n",
         {"InvalidArgument"}},
        {"binary bytes", std::string("\xff\xfe\x00\x01 binary\n", 12), {"ParseError"}},
        {"a line over 64 KiB, then a good one",
         std::string(70000, 'x') + "\n{\"execute\": \"query-status\"}\n",
         {"ParseError"}},
        {"errors do not stop the next request",
         "nonsense\n{\"execute\": \"query-settings\", \"id\": \"s\"}\n",
         {"ParseError", ""}},
        {"silence", "", {}},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<nlohmann::json> lines = socat_lines(r, c.input);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines[0].contains("board")) << lines[0];
        // The extra line is the greeting. The exact count matters for the 70000-character line,
        // which exceeds 65536: it gets one ParseError and the good request after it gets no
        // answer, as the connection is closed.
        ASSERT_EQ(lines.size(), c.classes.size() + 1);
        for (size_t i = 0; i < c.classes.size(); ++i) {
            const nlohmann::json& l = lines[i + 1];
            if (c.classes[i].empty()) {
                EXPECT_TRUE(l.contains("return")) << l;
                continue;
            }
            EXPECT_EQ(l["error"]["class"], c.classes[i]) << l;
            EXPECT_FALSE(l["error"]["desc"].get<std::string>().empty()) << l;
        }
    }
    EXPECT_EQ(socat_lines(r, "{\"execute\": \"warp\", \"id\": 7}\n").at(1)["id"], 7);

    // Eight clients at once, one of them gone before its reply.
    std::vector<pid_t> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(start_program({kCtl, r.sock, "query-status"}, "X=1", r.dir,
                                        r.dir + "/client" + std::to_string(i)));
    const pid_t gone = start_program(
        {"/bin/sh", "-c",
         "echo '{\"execute\": \"query-status\"}' | exec socat -t 0 - UNIX-CONNECT:" + r.sock},
        "X=1", r.dir);
    for (pid_t pid : clients) {
        int ws = 0;
        waitpid(pid, &ws, 0);
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
    }
    waitpid(gone, nullptr, 0);
    for (int i = 0; i < 8; ++i) {
        const auto reply = nlohmann::json::parse(read_file(r.dir + "/client" + std::to_string(i)));
        // Still 0 pictures: none of the requests so far let the paused run move.
        EXPECT_EQ(reply["return"]["pictures"], 0);
    }

    ASSERT_EQ(ctl(r, "resume").status, 0);
    // The silent clients are killed only after this, so the run has to end without waiting for
    // them to leave.
    EXPECT_EQ(r.wait(), 0);
    for (pid_t pid : hangers) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // None of it changed the run.
    const board_run ref =
        run_on_board({kShow, "v1_640x480.m2v"}, "quiet=1,stop=5", demo_media_dir());
    EXPECT_EQ(read_file(r.out + "/events.csv"), ref.file("events.csv"));
    EXPECT_EQ(read_file(r.out + "/summary.json"), ref.file("summary.json"));
    std::filesystem::remove_all(ref.dir);
}

}  // namespace
