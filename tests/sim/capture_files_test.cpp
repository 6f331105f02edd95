// SPDX-License-Identifier: GPL-2.0-or-later
// The capture files as formats and as a record that must hold: CSV quoting,
// summary.json through a JSON parser, files brought up to date while the
// run goes on, failed writes reported, the status a run ends with.

#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "board_rig.h"
#include "hw/mixer_regs.h"
#include "hw/pause.h"
#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"
#include "sim/capture/csv.h"
#include "sim/capture/summary.h"
#include "sim/capture/wav_capture.h"
#include "tests/support/captures.h"

namespace {

// The data rows of a CSV file with no quoted fields: time and kind.
struct plain_row {
    // Board time in microseconds: an event at 5000 ns has 5 here.
    long long t_us;
    std::string kind;
};
// Looks at the first two columns only, so a quoted detail later in the row does no harm unless it
// holds a line break, which would split the row. The order of the file is kept, as the callers
// check it.
std::vector<plain_row> event_rows(const std::string& csv) {
    std::vector<plain_row> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        // In "5,memdev-refused,," the commas are at 1 and 16, so the kind starts at 2 and is 16 -
        // 1 - 1 = 14 characters long.
        rows.push_back({std::stoll(line.substr(0, comma)),
                        line.substr(comma + 1, line.find(',', comma + 1) - comma - 1)});
    }
    return rows;
}

// Call it after rig.finish(), as the tests here do. Text that is not valid JSON makes the parser
// throw, which fails the test.
nlohmann::json summary_of(const board_rig& rig) {
    return nlohmann::json::parse(rig.file("summary.json"));
}

}  // namespace

// A comma, a quote, a line feed or a carriage return puts the field in quotes, and a quote inside
// is doubled. Spaces, semicolons and the empty field stay bare.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    const struct {
        const char* field;
        const char* want;
    } cases[] = {
        {"", ""},
        {"layer2_x", "layer2_x"},
        {"sampling control; 48000 Hz", "sampling control; 48000 Hz"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& c : cases) EXPECT_EQ(sim::csv_field(c.field), c.want) << c.field;
}

TEST(Csv, AnEventDetailWithACommaAndQuotesStaysOneField) {
    board_rig rig;
    sim::captures_event(
        *rig.b,
        {.kind = sim::board_event_kind::memdev_refusal, .t_ns = 5000, .detail = "open: \"a,b\""});
    rig.finish();
    const std::string events = rig.file("events.csv");
    EXPECT_EQ(events, sim::csv_header(sim::EVENTS_COLUMNS) +
                          "\n5,memdev-refused,,,,,,,,\"open: \"\"a,b\"\"\"\n");
}

TEST(Summary, NamesWithQuotesAndBackslashesGiveValidJsonInTheUsualLayout) {
    sim::run_summary s;
    s.pictures_shown = 3;
    s.board_seconds = 4;
    s.codec_registers[0] = 151;
    s.end = "stop";
    s.pace = "fast";
    s.wav_files = {"audio.wav", "odd \"name\\.wav"};
    s.capture_errors = {{"snap/000010.png", "No space left on device"}};
    const std::string text = sim::summary_text(s);
    const nlohmann::json j = nlohmann::json::parse(text);
    EXPECT_EQ(j["wav_files"][1], "odd \"name\\.wav");
    EXPECT_EQ(j["capture_errors"][0]["file"], "snap/000010.png");
    EXPECT_EQ(j["capture_errors"][0]["error"], "No space left on device");
    EXPECT_EQ(j["board_seconds"], 4.0);
    // One member a line, as scripts and people have always read it.
    EXPECT_EQ(text.substr(0, 25), "{\n  \"pictures_shown\": 3,\n");
    // The text is searched here because a parsed 4 and a parsed 4.000000 compare equal, so the
    // parser cannot show the six decimals.
    EXPECT_NE(text.find("\n  \"board_seconds\": 4.000000,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"codec_registers\": [151, 0, 0,"), std::string::npos) << text;
    std::vector<std::string> keys;
    // The plain json type sorts its keys by name; ordered_json keeps them as the file has them,
    // which the comparison with the key table needs.
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
    for (const auto& [key, value] : ordered.items()) keys.push_back(key);
    // Every key of the table, in its order; signal only after a signal.
    std::vector<std::string> want;
    for (std::string_view k : sim::summary_key_names())
        if (k != "signal") want.emplace_back(k);
    EXPECT_EQ(keys, want);
    EXPECT_EQ(want.front(), "pictures_shown");
    s.signal = "SIGTERM";
    const nlohmann::json signalled = nlohmann::json::parse(sim::summary_text(s));
    EXPECT_EQ(signalled["signal"], "SIGTERM");
    EXPECT_EQ(signalled.size(), want.size() + 1);
}

TEST(Summary, CountsTheKeySnapshotsOfTheRun) {
    // What the window's s key leaves, beside a cadence snapshot and a
    // user's file of a name the board does not write.
    board_rig rig;
    std::filesystem::create_directories(rig.dir + "/snap");
    // No key is pressed in this run, so the count of 2 has to come from the names in the folder.
    // key-1.png lacks the padding to three digits and is left out.
    for (const char* name : {"snap/key-001.png", "snap/key-002.png", "snap/key-1.png"})
        std::ofstream(rig.dir + "/" + name) << "x";
    rig.finish();
    const nlohmann::json s = summary_of(rig);
    EXPECT_EQ(s["key_snapshots"], 2);
    EXPECT_EQ(s["snapshots"], 0);
}

// A program's status is cut to its low eight bits, so -1 gives 255. A signal gives 128 plus its
// number: 2 for SIGINT makes 130, 15 for SIGTERM makes 143.
TEST(RunEnd, TheSummarysExitStatusIsTheOneTheShellSees) {
    const struct {
        sim::run_end end;
        int program_status;
        int signal;
        int want;
        const char* want_signal;
    } cases[] = {
        {sim::run_end::program, 0, 0, 0, nullptr},
        {sim::run_end::program, 3, 0, 3, nullptr},
        {sim::run_end::program, -1, 0, 255, nullptr},
        {sim::run_end::stop, 0, 0, 0, nullptr},
        {sim::run_end::signal, 0, SIGINT, 130, "SIGINT"},
        {sim::run_end::signal, 0, SIGTERM, 143, "SIGTERM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        board_rig rig;
        // The number is set by hand, with no signal raised, so the test process itself is not
        // interrupted.
        rig.b->signal_number = c.signal;
        rig.finish(c.end, c.program_status);
        EXPECT_EQ(rig.b->exit_status, c.want);
        const nlohmann::json s = summary_of(rig);
        EXPECT_EQ(s["exit_status"], c.want);
        if (c.want_signal)
            EXPECT_EQ(s["signal"], c.want_signal);
        else
            EXPECT_FALSE(s.contains("signal"));
        // A run without failures still has the key, with an empty list.
        EXPECT_EQ(s["capture_errors"], nlohmann::json::array());
    }
}

TEST(CaptureErrors, AFailedCaptureIsReportedOnceListedAndTurnsStatus0Into74) {
    board_rig rig("trace=1");
    // The disk is full from here on.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // The trace keeps its descriptor number, but that number now refers to /dev/full, where a
    // write fails with "No space left on device". Closing the first descriptor afterwards does not
    // affect the copy.
    ASSERT_EQ(dup2(full, rig.b->trace.file.fd), rig.b->trace.file.fd);
    close(full);
    // Capturing starts before the writes, since the failure may be reported during the loop or
    // only in finish(). The whole output is compared, so a second report would fail the test.
    testing::internal::CaptureStderr();
    for (unsigned i = 0; i < 2000; ++i) reg_write(rig.block(VIP_MIX_PHYS), MIX_LAYER2_X, i);
    rig.finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "virtual board: cannot write " + rig.dir + "/trace.csv: No space left on device\n");
    EXPECT_EQ(rig.b->exit_status, 74);
    const nlohmann::json s = summary_of(rig);
    EXPECT_EQ(s["exit_status"], 74);
    EXPECT_EQ(
        s["capture_errors"],
        nlohmann::json::parse(R"([{"file": "trace.csv", "error": "No space left on device"}])"));
    // The other captures are whole.
    EXPECT_EQ(rig.file("events.csv"), sim::csv_header(sim::EVENTS_COLUMNS) + "\n");
}

TEST(CaptureBeat, EventRowsReachTheFileInOrderWhileTheRunGoesOn) {
    board_rig rig;
    rig.start_dac();
    hw_usleep(1000000);
    sim::board_beat(*rig.b);
    // The two codec writes of the start are on disk.
    const auto first = event_rows(rig.file("events.csv"));
    // Stops the test here if the count is off, because the next line indexes the second row.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].kind, "codec");

    rig.push(300);
    hw_usleep(2000000);  // the FIFO runs dry; the spell is reported when it ends
    // The clear happens while the dry spell is still open. The spell began earlier but gets its
    // row only at the next push, so the clear's row must not reach the file ahead of it, even with
    // a beat in between.
    reg_write(rig.block(AUDIO_FIFO_PHYS), FIFO_CLEAR, 1);
    hw_usleep(1000000);
    sim::board_beat(*rig.b);
    rig.push(10);  // ends the spell: its row carries the spell's start
    rig.finish();

    const auto rows = event_rows(rig.file("events.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].kind, "pass-gap") << "the feeder paused: the pause before a pass";
    EXPECT_EQ(rows[3].kind, "fifo-clear");
    // Equal times are allowed; only a step back in time fails.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].t_us, rows[i].t_us) << i;
}

TEST(CaptureBeat, TheWavHeaderCoversEachSecondPlayed) {
    board_rig rig;
    rig.start_dac();
    // At 44100 frames a second this is one full second and 2000 frames of the next, which the
    // header does not count yet. The file is opened below without finishing the rig.
    rig.push(44100 + 2000);
    // Read while the board still writes it: the header says one second.
    SF_INFO info{};
    SNDFILE* f = sf_open((rig.dir + "/audio.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 44100);
    EXPECT_EQ(info.samplerate, 44100);
    std::vector<short> s(size_t(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(f, s.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_EQ(s[0], 1);
    // Samples are interleaved left and right, so frame 44099 has its left sample at twice that
    // index. Frame n carries n + 1, and 44100 wraps to -21436 in 16 bits.
    EXPECT_EQ(s[2 * 44099], int16_t(44100));
}

TEST(WavCapture, AFileAsLongAsAHeaderCanSayIsFollowedByAnotherAtTheSameRate) {
    board_rig rig;
    const std::string dir = rig.dir + "/long";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    sim::wav_capture w;
    sim::wav_open(w, dir, nullptr);
    // Lowered after opening and before the first write, so that a few thousand frames are enough
    // to fill two files.
    w.max_frames = 1500;  // 4 GiB's worth in a real run
    std::vector<sim::sample_pair> pairs(700);
    int16_t next = 0;
    // The third chunk takes the total from 1400 to 2100 and so crosses the end at 1500; the fifth
    // takes it from 2800 to 3500 and crosses 3000. Both chunks must be split between two files
    // without losing a frame.
    for (int chunk = 0; chunk < 5; ++chunk) {  // 3500 frames, across both ends
        for (auto& p : pairs) p = {next, int16_t(-next)}, ++next;
        sim::wav_write(w, pairs.data(), pairs.size(), 1000);
    }
    // The third file holds 500 frames by now, and the silence brings it to the 1000 expected
    // below.
    sim::wav_silence(w, 500, 1000);
    sim::wav_close(w, 1000);
    EXPECT_EQ(w.names, (std::vector<std::string>{"audio.wav", "audio-2.wav", "audio-3.wav"}));

    std::vector<int16_t> left;
    const long lengths[] = {1500, 1500, 1000};
    for (size_t i = 0; i < w.names.size(); ++i) {
        const wav_data d = read_wav(dir + "/" + w.names[i]);
        ASSERT_TRUE(d.ok) << w.names[i];
        EXPECT_EQ(d.rate, 1000);
        EXPECT_EQ(d.frames, lengths[i]) << w.names[i];
        // Joins the left channels of the files in order, so a frame lost, repeated or swapped at a
        // file boundary breaks the count from 0 to 3499.
        for (long f = 0; f < d.frames; ++f) left.push_back(d.samples[size_t(f) * 2]);
    }
    ASSERT_EQ(left.size(), 4000u);
    for (int i = 0; i < 3500; ++i) ASSERT_EQ(left[size_t(i)], int16_t(i)) << i;
    for (int i = 3500; i < 4000; ++i) ASSERT_EQ(left[size_t(i)], 0) << i;
}

TEST(CaptureFolder, ARunRemovesOnlyTheFilesTheBoardWroteThere) {
    namespace fs = std::filesystem;
    const std::string dir = make_temp_dir("folder");
    // The padding is a least width, not a fixed one: 1234567 and key-1000 are longer and still
    // count as the board's. Unfinished .part files go as well.
    const std::vector<std::string> boards = {
        "audio.wav",        "audio-2.wav",      "audio-17.wav",    "contact.png",
        "events.csv",       "events.csv.part",  "summary.json",    "summary.json.part",
        "shown.bgr0",       "trace.csv",        "snap/000025.png", "snap/1234567.png",
        "snap/key-001.png", "snap/key-1000.png"};
    // The whole path has to match: an added ending, as in audio.wav.bak, keeps a file, and so does
    // a folder below snap.
    const std::vector<std::string> users = {
        "notes.txt", "audio-x.wav", "audio.wav.bak", "holiday.png", "rec.mkv", "events.csv~",
        "snap/holiday.png", "snap/00025.png", "snap/key-1.png", "snap/000025.png.txt",
        "snap/deep/000001.png",
        // Like the board's names, but not as the board spells them.
        "audio-0.wav", "audio-1.wav", "audio-02.wav", "snap/0000001.png", "snap/000000.png",
        "snap/0001234567.png", "snap/key-0001.png", "snap/key-000.png", "snap/key-01000.png"};
    fs::create_directories(dir + "/snap/deep");
    for (const auto& name : boards) std::ofstream(dir + "/" + name) << "x";
    for (const auto& name : users) std::ofstream(dir + "/" + name) << "x";
    std::string error;
    int lock = -1;
    // The folder is held before it is cleared, and the lock is closed only once the clearing is
    // done.
    ASSERT_TRUE(sim::capture_folder_hold(dir, &lock, &error)) << error;
    sim::capture_folder_clear(dir, "");
    close(lock);
    for (const auto& name : boards) EXPECT_FALSE(fs::exists(dir + "/" + name)) << name;
    for (const auto& name : users) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    fs::remove_all(dir);
}
