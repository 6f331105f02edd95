// SPDX-License-Identifier: GPL-2.0-or-later
// record=FILE: what ffprobe and ffmpeg read back from the recordings.

#include <cmath>
#include <sstream>

#include "live_support.h"

using namespace live_test;

namespace {

std::string probe(const std::string& file, const std::string& entries) {
    return run_program({"/usr/bin/ffprobe", "-v", "error", "-show_entries", entries, "-of",
                        "default=noprint_wrappers=1", file},
                       {})
        .out;
}

std::string decoded(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/ffmpeg", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, {}, "", 120).out;
}

struct recorded {
    scratch folder{"record"};
    std::string out = folder.dir, file;
    json_object summary;
};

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
    EXPECT_NE(streams.find("codec_name=png\nwidth=1920\nheight=1080"), std::string::npos)
        << streams;
    EXPECT_NE(streams.find("codec_name=flac"), std::string::npos) << streams;

    // The sound: sample for sample the WAV capture's.
    const std::string sound = decoded({"-i", r.file, "-map", "0:a", "-f", "s16le", "-"});
    const std::string wav = decoded({"-i", r.out + "/audio.wav", "-f", "s16le", "-"});
    EXPECT_GT(wav.size(), 100000u);
    EXPECT_TRUE(sound == wav) << sound.size() << " bytes against " << wav.size();

    // Every snapshot is the decoded picture stamped with its board time.
    std::istringstream times(
        run_program({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                     "frame=pts_time", "-of", "csv=p=0", r.file},
                    {})
            .out);
    std::vector<double> pts;
    for (double t; times >> t;) pts.push_back(t);
    const std::string frames = decoded({"-i", r.file, "-map", "0:v", "-vsync", "passthrough", "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-"});
    const size_t size = 1920 * 1080 * 3;
    ASSERT_EQ(frames.size(), pts.size() * size);
    const std::vector<csv_row> selects = events_of(read_events(r.out), "frame");
    int compared = 0;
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
        EXPECT_TRUE(frames.compare(best * size, size, png) == 0) << "picture " << n;
        ++compared;
    }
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
    record_run(b, "run.mp4", "snap=0");
    EXPECT_TRUE(read_file(a.file) == read_file(b.file)) << "two runs, two recordings";
}
