// SPDX-License-Identifier: GPL-2.0-or-later
// timeline=FILE on whole runs of the programs: the trace holds what
// events.csv and summary.json of the same run say, survives a hard kill,
// and a file that cannot be made is refused before the program starts.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/board_run.h"
#include "tests/support/media.h"

namespace {

using nlohmann::json;

// The board time of a trace event, in whole microseconds as events.csv
// gives it.
long long whole_us(const json& e) {
    return static_cast<long long>(std::floor(e["ts"].get<double>() + 1e-6));
}

long file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The trace's events but the run's metadata, which names the run's files.
std::vector<json> without_run(const timeline_data& t) {
    std::vector<json> out;
    for (const auto& e : t.events)
        if (e["name"] != "run") out.push_back(e);
    return out;
}

// A run of `argv` to a stop at 60 s, with its captures in `dir`/out and its
// timeline in `trace`, killed (SIGKILL) once a few seconds of the run are on
// disk, long before the stop; false when it ended before.
bool killed_run(const std::vector<std::string>& argv, const std::string& dir,
                const std::string& trace) {
    const pid_t pid = start_program(
        argv, board_env(dir + "/out", "quiet=1,stop=60,timeline=" + trace), demo_media_dir());
    for (int i = 0; i < 6000 && file_size(trace) < 40000; ++i) usleep(1000);
    kill(pid, SIGKILL);
    int ws = 0;
    waitpid(pid, &ws, 0);
    return file_size(dir + "/out/summary.json") < 0;
}

// The full name of `program` found on PATH, or "".
std::string on_path(const std::string& program) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string full = dirs.substr(at, end - at) + "/" + program;
        if (end > at && access(full.c_str(), X_OK) == 0) return full;
        at = end + 1;
    }
    return "";
}

// What Chromium's DevTools trace viewer shows of `trace` (see
// tests/viewer/devtools_trace.mjs): its tracks, its entries by name, the
// errors on its console.
json devtools_view(const std::string& chromium, const std::string& trace) {
    const std::string viewer = std::string(FLOAT_SOURCE_DIR) + "/tests/viewer";
    const std::string node = on_path("node");
    EXPECT_FALSE(node.empty()) << "node is not on PATH (scripts/setup installs it)";
    const proc_result r =
        run_program({node, viewer + "/devtools_trace.mjs", chromium, trace}, {}, viewer, 300);
    EXPECT_EQ(r.status, 0) << r.err;
    // What it shows is its last line.
    std::string last = r.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    const json view = json::parse(last, nullptr, false);
    EXPECT_TRUE(view.is_object()) << r.out << r.err;
    return view.is_object() ? view : json::object();
}

}  // namespace

TEST(Timeline, TheTraceOfARunHoldsWhatItsEventsAndSummarySay) {
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    const std::string dir = make_temp_dir("timeline");
    const board_run r =
        run_on_board(argv, "quiet=1,stop=7,timeline=" + dir + "/run.json", demo_media_dir());
    ASSERT_EQ(r.proc.status, 0) << r.proc.err;
    const timeline_data t = read_timeline(dir + "/run.json");
    EXPECT_TRUE(t.whole);
    const json_object s = r.summary();
    const csv_table events = r.events();

    // Metadata: the process, its two threads, the settings and arguments.
    EXPECT_EQ(t.named("process_name", "M").at(0)["args"]["name"], "floatjuke");
    std::map<int, std::string> threads;
    for (const auto& m : t.named("thread_name", "M"))
        threads[m["tid"].get<int>()] = m["args"]["name"];
    EXPECT_EQ(threads, (std::map<int, std::string>{{1, "main"}, {2, "video"}}));
    const json run = t.named("run").at(0)["args"];
    EXPECT_EQ(run["arguments"], json(argv));
    EXPECT_EQ(run["settings"]["pace"], "fast");
    EXPECT_EQ(run["settings"]["stop"], "7");
    for (const auto& e : t.events) {
        EXPECT_EQ(e["pid"], 1);
        EXPECT_TRUE(e.contains("cat") && e["cat"].is_string()) << e;
        if (e["ph"] != "M") {
            EXPECT_GE(e["ts"].get<double>(), 0.0) << e;
        }
        if (e["ph"] == "X" || e["ph"] == "i") {
            EXPECT_TRUE(threads.count(e["tid"])) << e;
        }
    }

    // The same frame selects, with their checksums, on the video thread.
    const auto frames = events_of(events, "frame");
    const auto selects = t.named("frame select", "i");
    ASSERT_EQ(selects.size(), frames.size());
    EXPECT_EQ(selects.size(), s["pictures_shown"].get<size_t>());
    EXPECT_GT(selects.size(), 100u);
    for (size_t i = 0; i < selects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(selects[i]["tid"], 2);
        EXPECT_EQ(whole_us(selects[i]), std::stoll(frames[i]["t_us"]));
        EXPECT_EQ(selects[i]["args"]["checksum"], frames[i]["checksum"]);
        EXPECT_EQ(selects[i]["args"]["frame"], std::stoi(frames[i]["frame"]));
        EXPECT_EQ(selects[i]["args"]["picture"], i + 1);
    }
    // A slice from each select to the next, ending, as parsed, at or before
    // the next begins; and the window where each left it.
    const auto pictures = t.named("picture", "X");
    ASSERT_EQ(pictures.size(), selects.size() - 1);
    for (size_t i = 0; i + 1 < selects.size(); ++i) {
        EXPECT_EQ(pictures[i]["ts"], selects[i]["ts"]);
        const double end = pictures[i]["ts"].get<double>() + pictures[i]["dur"].get<double>();
        EXPECT_LE(end, selects[i + 1]["ts"].get<double>()) << i;
        EXPECT_NEAR(end, selects[i + 1]["ts"].get<double>(), 1e-3);
    }
    std::vector<std::pair<int, int>> places, moves;
    for (const auto& f : frames) {
        const std::pair<int, int> at{std::stoi(f["x"]), std::stoi(f["y"])};
        if (places.empty() || places.back() != at) places.push_back(at);
    }
    for (const auto& w : t.named("window", "C")) moves.emplace_back(w["args"]["x"], w["args"]["y"]);
    // The first place is the start frame's, before any picture.
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(std::vector(moves.begin() + 1, moves.end()), places);

    // The same underruns and pauses between passes (floatjuke plays the
    // song again and again), codec writes and FIFO clears.
    const struct {
        const char* instant;
        const char* row;
        const char* count;
    } spells[] = {{"underrun", "underrun", "underruns"}, {"pass gap", "pass-gap", "pass_gaps"}};
    for (const auto& k : spells) {
        SCOPED_TRACE(k.instant);
        const auto seen = t.named(k.instant, "i");
        const auto rows = events_of(events, k.row);
        ASSERT_EQ(seen.size(), rows.size());
        EXPECT_EQ(seen.size(), s[k.count].get<size_t>());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(whole_us(seen[i]), std::stoll(rows[i]["t_us"]));
            EXPECT_EQ(seen[i]["args"]["length_us"], std::stoll(rows[i]["length_us"]));
        }
    }
    EXPECT_GE(t.named("pass gap", "i").size(), 2u);
    const auto codec = events_of(events, "codec");
    const auto writes = t.named("codec write", "i");
    ASSERT_EQ(writes.size(), codec.size());
    for (size_t i = 0; i < codec.size(); ++i) {
        EXPECT_EQ(writes[i]["args"]["reg"], std::stoi(codec[i]["reg"]));
        EXPECT_EQ(writes[i]["args"]["value"], codec[i]["value"]);
        EXPECT_EQ(writes[i]["tid"], 1);
    }
    EXPECT_EQ(t.named("fifo clear", "i").size(), events_of(events, "fifo-clear").size());
    EXPECT_EQ(t.named("snapshot", "i").size(), s["snapshots"].get<size_t>());

    // The main thread waits: on the FIFO while it plays, on the I2C master
    // and in pauses while it sets the codec up.
    for (const char* name : {"fifo wait", "i2c wait", "usleep"}) {
        const auto slices = t.named(name, "X");
        EXPECT_FALSE(slices.empty()) << name;
        for (const auto& w : slices) {
            EXPECT_EQ(w["tid"], 1) << w;
            EXPECT_LE(w["dur"].get<double>(), 1e6) << w;
        }
    }
    // The counters: the FIFO's fill within its depth, the DAC's last rate.
    const auto fill = t.named("fifo fill", "C");
    ASSERT_FALSE(fill.empty());
    std::set<int> levels;
    for (const auto& c : fill) levels.insert(c["args"]["pairs"].get<int>());
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_LE(*levels.rbegin(), 256);
    EXPECT_GE(*levels.rbegin(), 200);
    const auto rates = t.named("dac rate", "C");
    ASSERT_FALSE(rates.empty());
    EXPECT_EQ(rates.back()["args"]["hz"], s["dac_rate"]);
}

TEST(Timeline, AfterAHardKillTheTraceOpensAndBeginsTheWholeRunsTrace) {
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    const std::string dir = make_temp_dir("timeline-kill");
    const board_run whole =
        run_on_board(argv, "quiet=1,stop=60,timeline=" + dir + "/whole.json", demo_media_dir());
    ASSERT_EQ(whole.proc.status, 0) << whole.proc.err;

    const std::string cut = dir + "/cut.json";
    ASSERT_TRUE(killed_run(argv, dir, cut)) << "the run ended before the kill";

    const timeline_data part = read_timeline(cut);
    EXPECT_TRUE(part.whole) << "the array ends after every beat";
    const std::vector<json> got = without_run(part);
    const std::vector<json> all = without_run(read_timeline(dir + "/whole.json"));
    EXPECT_GT(got.size(), 100u);
    ASSERT_LT(got.size(), all.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], all[i]) << i;
}

TEST(Timeline, AFileThatCannotBeMadeIsRefusedBeforeTheProgramStarts) {
    const std::string dir = make_temp_dir("timeline-bad");
    for (const std::string& path :
         {dir + "/no/such/folder/t.json", dir, std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        const proc_result r = run_program(
            {FLOATSHOW_PATH}, {board_env(dir + "/out", "timeline=" + path)}, demo_media_dir());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "the program never started";
        EXPECT_EQ(r.err.rfind("virtual board: cannot write " + path + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(Timeline, ChromiumsTraceViewerShowsAFastRunAndAHardKilledOneWhole) {
    const std::string chromium = on_path("chromium");
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not on PATH (scripts/setup installs it): DevTools' trace "
                        "viewer was not tried";
    const std::vector<std::string> argv = {FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"};
    const std::string dir = make_temp_dir("timeline-viewer");
    const std::string fast = dir + "/fast.json";
    const board_run r = run_on_board(argv, "quiet=1,stop=6,timeline=" + fast, demo_media_dir());
    ASSERT_EQ(r.proc.status, 0) << r.proc.err;
    const std::string cut = dir + "/cut.json";
    ASSERT_TRUE(killed_run(argv, dir, cut)) << "the run ended before the kill";

    for (const std::string& path : {fast, cut}) {
        SCOPED_TRACE(path);
        const timeline_data t = read_timeline(path);
        ASSERT_TRUE(t.whole);
        const size_t pictures = t.named("picture", "X").size();
        EXPECT_GT(pictures, 10u);
        const json view = devtools_view(chromium, path);
        EXPECT_EQ(view.value("loaded", false), true) << view;
        EXPECT_EQ(view.value("errors", json::array()), json::array());
        const std::set<std::string> tracks = view.value("tracks", std::set<std::string>{});
        EXPECT_EQ(tracks, (std::set<std::string>{"floatjuke (1)", "main (1)", "video (2)"}));
        EXPECT_EQ(view.value("entries", json::object()).value("picture", size_t(0)), pictures);
    }
    std::filesystem::remove_all(dir);
}

TEST(Timeline, ACodecNackIsAnInstantAndARowOfEventsCsv) {
    // The codec misses the 5th byte on its bus: the program's write of it
    // fails, and both captures say which byte, when.
    const struct {
        const char* fault;
        size_t nacks;
    } cases[] = {{"", 0}, {",fault=i2c-nack-once@5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const std::string dir = make_temp_dir("timeline-nack");
        const board_run r = run_on_board({FLOATJUKE_PATH, "v1_640x480.m2v", "Angle.mp3"},
                                         "quiet=1,stop=1,timeline=" + dir + "/run.json" + c.fault,
                                         demo_media_dir());
        ASSERT_EQ(r.proc.status, 0) << r.proc.err;
        const auto rows = events_of(r.events(), "codec-nack");
        const auto seen = read_timeline(dir + "/run.json").named("codec nack", "i");
        ASSERT_EQ(rows.size(), c.nacks);
        ASSERT_EQ(seen.size(), c.nacks);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["detail"], "byte 5 on the bus not acknowledged");
            EXPECT_EQ(seen[i]["args"]["byte"], 5);
            EXPECT_EQ(whole_us(seen[i]), std::stoll(rows[i]["t_us"]));
        }
        std::filesystem::remove_all(dir);
    }
}
