// SPDX-License-Identifier: GPL-2.0-or-later
// record=FILE: what ffprobe and ffmpeg read back from the recordings.

#include <cmath>
#include <map>
#include <sstream>

#include "live_support.h"
#include "tests/support/board_run.h"

using namespace live_test;

namespace {

// Gives the entries as key=value lines, without section wrappers, for the tests to search as plain
// text. The exit status is dropped: a file ffprobe can't read gives text in which the expected
// entries are not found.
std::string probe(const std::string& file, const std::string& entries) {
    return run_program({"/usr/bin/ffprobe", "-v", "error", "-show_entries", entries, "-of",
                        "default=noprint_wrappers=1", file},
                       {})
        .out;
}

// The caller's arguments hold the inputs and the output, which must be "-" for the decoded bytes
// to come back as the result. The status is dropped here too.
std::string decoded(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/ffmpeg", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {}, "", 120).out;
}

// The order of the fields matters: `out` is initialised from `folder`. The folder may be removed
// with the object, so it has to outlive every read of the recording, the WAV and the snapshots.
struct recorded {
    scratch folder{"record"};
    std::string out = folder.dir, file;
    json_object summary;
};

// Runs two board seconds and fills in `file` and `summary`. `extra` is given without a leading
// comma, which is added here.
void record_run(recorded& r, const std::string& name, const std::string& extra) {
    r.file = r.out + "/" + name;
    const proc_result p =
        run_program({FLOATSHOW_PATH},
                    {"FLOAT_BOARD=virtual,pace=fast,quiet=1,stop=2,record=" + r.file +
                     ",out=" + r.out + (extra.empty() ? "" : "," + extra)},
                    demo_media_dir(), 300);
    EXPECT_EQ(p.status, 0) << p.err;
    r.summary = read_summary(r.out);
}

}  // namespace

TEST(Record, MkvIsLosslessAgainstTheSnapshotsAndTheWav) {
    recorded r;
    record_run(r, "run.mkv", "snap=10");
    const std::string streams = probe(r.file, "stream=codec_name,width,height");
    // The three lines are matched as one piece, so the size has to belong to the PNG stream
    // itself.
    EXPECT_NE(streams.find("codec_name=png\nwidth=1920\nheight=1080"), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=pcm_s16le"), std::string::npos) << streams;

    // The sound: silence from board time 0 until the DAC's first pair, then
    // sample for sample the WAV capture's.
    const std::string sound = decoded({"-i", r.file, "-map", "0:a", "-f", "s16le", "-"});
    // The WAV goes through the same raw output format, which leaves its header out, so the two
    // strings compare byte for byte.
    const std::string wav = decoded({"-i", r.out + "/audio.wav", "-f", "s16le", "-"});
    // An empty string would be found at 0 in any sound, so a failed decode must not pass for a
    // match.
    EXPECT_GT(wav.size(), 100000u);
    const size_t at = sound.find(wav);
    ASSERT_NE(at, std::string::npos) << sound.size() << " bytes against " << wav.size();
    // The first byte that isn't zero is the same searched from 0 and from `at`: nothing sounds
    // before the match.
    EXPECT_EQ(sound.find_first_not_of('\0'), sound.find_first_not_of('\0', at));
    // A pair is two 16-bit samples, 4 bytes: a match at byte 88200 is pair 22050, or 0.5 s.
    const double dac_start = double(at / 4) / 44100;
    EXPECT_GT(dac_start, 0.5) << "the DAC starts after the program's pauses";
    EXPECT_EQ(sound.find_first_not_of('\0', at + wav.size()), std::string::npos);

    // Every snapshot is the decoded picture stamped with its board time.
    std::istringstream times(
        run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                     "frame=pts_time", "-of", "csv=p=0", r.file},
                    {})
            .out);
    std::vector<double> pts;
    for (double t; times >> t;) pts.push_back(t);
    // With passthrough no picture is repeated or dropped to even out the rate, so raw picture i
    // goes with pts[i].
    const std::string frames = decoded({"-i", r.file, "-map", "0:v", "-vsync", "passthrough", "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-"});
    const size_t size = 1920 * 1080 * 3;
    // Fatal, since the comparisons below index `frames` by picture number.
    ASSERT_EQ(frames.size(), pts.size() * size);
    const std::vector<csv_row> selects = events_of(read_events(r.out), "frame");
    int compared = 0;
    // The step is that of snap=10: snapshot 000010.png belongs to the tenth "frame" event,
    // selects[9].
    for (long n = 10; n <= long(selects.size()); n += 10) {
        char snap[32];
        snprintf(snap, sizeof snap, "/snap/%06ld.png", n);
        const double t = std::stod(selects[size_t(n - 1)]["t_us"]) / 1e6;
        size_t best = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            if (std::fabs(pts[i] - t) < std::fabs(pts[best] - t)) best = i;
        EXPECT_NEAR(pts[best], t, 0.0011) << "no picture at the snapshot's time";
        const std::string png =
            run_program({"/usr/bin/env", "convert", r.out + snap, "rgb:-"}, {}).out;
        // Compared inside EXPECT_TRUE, as a failure of EXPECT_EQ would print megabytes of pixels.
        EXPECT_TRUE(frames.compare(best * size, size, png) == 0) << "picture " << n;
        ++compared;
    }
    // Without enough events the loop would check nothing and still pass.
    EXPECT_GE(compared, 2);
}

TEST(Record, Mp4IsH264AndAacForTheWholeRunAndTheSameEveryTime) {
    recorded a;
    record_run(a, "run.mp4", "snap=0");
    const std::string streams = probe(a.file, "stream=codec_name,width,height");
    EXPECT_NE(streams.find("codec_name=h264\nwidth=1920\nheight=1080"), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    const double duration = number_after(probe(a.file, "format=duration"), "duration=");
    const double board = a.summary["board_seconds"].get<double>();
    EXPECT_NEAR(duration, board, 0.04) << "within one picture of the run";
    // In pace=fast the same inputs give the same file.
    recorded b;
    // The second run has a folder of its own, so only the paths in its settings differ.
    record_run(b, "run.mp4", "snap=0");
    EXPECT_TRUE(read_file(a.file) == read_file(b.file)) << "two runs, two recordings";
}

namespace {

// The end of each stream's last packet, and the start of its first, in
// seconds, as ffprobe reads the file.
struct stream_span {
    // Starts above any real time, so that the first packet's time replaces it.
    double start = 1e9, end = 0;
};
std::map<std::string, stream_span> spans_of(const std::string& file) {
    std::istringstream rows(
        run_program({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                     "packet=codec_type,pts_time,duration_time", "-of", "csv=p=0", file},
                    {})
            .out);
    std::map<std::string, stream_span> spans;
    for (std::string line; std::getline(rows, line);) {
        std::istringstream fields(line);
        std::string type, pts, duration;
        std::getline(fields, type, ',');
        std::getline(fields, pts, ',');
        std::getline(fields, duration, ',');
        // Skipped before the map is touched: a stream without a single timed packet gets no entry,
        // and the callers' count() shows it.
        if (pts == "N/A" || pts.empty()) continue;
        const double t = std::stod(pts);
        const double d = duration == "N/A" || duration.empty() ? 0 : std::stod(duration);
        stream_span& s = spans[type];
        // Packets may come in decoding order, not by time: with starts 0, 0.12, 0.04 and lengths
        // of 0.04 the end is 0.16, though the last packet ends at 0.08.
        s.start = std::min(s.start, t);
        s.end = std::max(s.end, t + d);
    }
    return spans;
}

}  // namespace

TEST(Record, SoundAndPicturesCoverTheWholeRunLongAfterTheSong) {
    // floatshow's song is over after about 3 s of the 12: the sound goes on
    // as silence from board time 0 to the end, with the pictures.
    for (const char* name : {"run.mkv", "run.mp4"}) {
        SCOPED_TRACE(name);
        recorded r;
        // Set by hand, as record_run() always stops at 2 s.
        r.file = r.out + "/" + name;
        const proc_result p =
            run_program({FLOATSHOW_PATH},
                        {"FLOAT_BOARD=virtual,pace=fast,quiet=1,snap=0,stop=12,record=" + r.file +
                         ",out=" + r.out},
                        demo_media_dir(), 300);
        ASSERT_EQ(p.status, 0) << p.err;
        const auto spans = spans_of(r.file);
        ASSERT_EQ(spans.count("video"), 1u);
        ASSERT_EQ(spans.count("audio"), 1u);
        const stream_span v = spans.at("video"), a = spans.at("audio");
        EXPECT_NEAR(v.start, 0, 0.001);
        // AAC's priming frame lies before 0 (the edit list cuts it).
        EXPECT_NEAR(a.start, 0, name == std::string("run.mp4") ? 1024.0 / 44100 + 0.001 : 0.001);
        EXPECT_NEAR(a.end, v.end, 0.04) << "within one picture";
        EXPECT_NEAR(v.end, 12, 0.1);
    }
}

TEST(Record, AHardKillLeavesARecordingOfAllButItsLastMoments) {
    // Matroska needs no end to be read: killed at some 20 s of board time,
    // long after the song, the file holds both streams up to about then.
    recorded r;
    // No stop= is given below: the kill is what ends this run.
    r.file = r.out + "/run.mkv";
    const std::string out = r.out + "/out";
    const pid_t pid = start_program(
        {FLOATSHOW_PATH},
        "FLOAT_BOARD=virtual,pace=fast,quiet=1,snap=0,record=" + r.file + ",out=" + out,
        demo_media_dir());
    // Board time as the events' last rows have it.
    auto board_seconds = [&] {
        const std::string text = read_file(out + "/events.csv");
        // The search starts before the final newline and so finds the one ahead of the last row.
        // In "h\n20000000,x\n" it starts at 11 and finds 1; the row's leading number, in
        // microseconds, gives 20 s. A lone header line gives 0.
        const size_t end = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        if (end == std::string::npos || text.size() < 2) return 0.0;
        return std::stod(text.substr(end + 1)) / 1e6;
    };
    for (int i = 0; i < 60000 && board_seconds() < 20; ++i) usleep(1000);
    // Read before the kill while the program runs on, so the board had got at least this far.
    const double killed_at = board_seconds();
    kill(pid, SIGKILL);
    int ws = 0;
    // Once the process is reaped, nothing writes to the file that is probed next.
    waitpid(pid, &ws, 0);
    // Checked only after the kill, so that a failure here leaves no program running.
    ASSERT_GE(killed_at, 20);
    const auto spans = spans_of(r.file);
    ASSERT_EQ(spans.count("video"), 1u);
    ASSERT_EQ(spans.count("audio"), 1u);
    EXPECT_GT(spans.at("video").end, killed_at - 2.5);
    EXPECT_GT(spans.at("audio").end, killed_at - 2.5);
}
