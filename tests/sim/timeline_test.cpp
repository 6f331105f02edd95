// SPDX-License-Identifier: GPL-2.0-or-later
// The timeline's writer on its own: rows in board-time order, held until
// nothing can precede them, waits merged into runs, the FIFO's fill
// thinned, names escaped, and a file that cannot be written.

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hw/mixer_regs.h"
#include "hw/pause.h"
#include "sim/capture/timeline.h"
#include "tests/sim/board_rig.h"
#include "tests/support/captures.h"
#include "tests/support/process.h"

namespace {

using nlohmann::json;
using sim::timeline_log;
using sim::wait_kind;

constexpr int64_t kMs = 1000000;

struct timeline_rig {
    std::string path;
    sim::capture_error_log errors;
    timeline_log tl;
    sim::wait_run waits;  // the calling thread's, as its clock keeps it

    explicit timeline_rig(const sim::timeline_meta& meta = {"floatshow", {"floatshow"}, {}}) {
        path = make_temp_dir("timeline") + "/run.json";
        errors.dir = "unused";
        EXPECT_TRUE(sim::timeline_open(tl, path, meta, &errors));
    }
    timeline_data read() const { return read_timeline(path); }
};

// The file behind `fd` is a full disk from here on.
void make_full(int fd) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ASSERT_EQ(dup2(full, fd), fd);
    close(full);
}

// The events of the file that are not metadata.
std::vector<json> happenings(const timeline_data& t) {
    std::vector<json> out;
    for (const auto& e : t.events)
        if (e["ph"] != "M" && e["name"] != "run") out.push_back(e);
    return out;
}

}  // namespace

TEST(TimelineThinning, AWaitExtendsTheRunBeforeItOnlyWhenCloseOfTheSameKindAndShortEnough) {
    sim::pending_slice p{true, wait_kind::fifo, 10 * kMs, 11 * kMs, 1, 0};
    const struct {
        wait_kind kind;
        int64_t begin_ns, end_ns;
        bool extends;
    } cases[] = {
        {wait_kind::fifo, 11 * kMs, 12 * kMs, true},
        {wait_kind::fifo, 12 * kMs - 1, 12 * kMs, true},
        {wait_kind::fifo, 12 * kMs, 13 * kMs, false},  // a millisecond apart
        {wait_kind::i2c, 11 * kMs, 12 * kMs, false},
        {wait_kind::fifo, 11 * kMs, 1010 * kMs, true},
        {wait_kind::fifo, 11 * kMs, 1010 * kMs + 1, false},  // past a second
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::slice_extends(p, c.kind, c.begin_ns, c.end_ns), c.extends)
            << c.begin_ns << ".." << c.end_ns;
    p.open = false;
    EXPECT_FALSE(sim::slice_extends(p, wait_kind::fifo, 11 * kMs, 12 * kMs));
}

TEST(TimelineThinning, AFillPointIsWrittenOnlyWhenItMovesEnough) {
    sim::counter_thinning c;
    const struct {
        uint32_t level;
        bool written;
    } steps[] = {
        {256, true},   // the first
        {255, false},  // one below full: not worth it
        {250, false},  // less than a step (8 of 256)
        {248, true},   // a step
        {256, true},   // full again
        {0, true},     // empty
        {0, false},    // no change
        {1, false},    //
    };
    int64_t t = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(sim::fill_sample(c, t, s.level, 256), s.written) << s.level;
        t += kMs;
    }
}

TEST(Timeline, TheFillShowsTheLowAndHighOfAFifoThatIsRefilledInBursts) {
    // The DAC takes a pair every 22.7 us; every 5.2 ms the program refills
    // the FIFO from 26 to full, a pair an access, then sleeps.
    timeline_rig rig;
    const int64_t period = 22676;
    int64_t t = 0;
    for (int burst = 0; burst < 400; ++burst) {
        for (uint32_t level = 26; level <= 256; ++level, t += 200)
            sim::timeline_fifo_fill(rig.tl, t, level, 256, INT64_MIN);
        for (uint32_t level = 256; level > 26; --level, t += period)
            sim::timeline_fifo_fill(rig.tl, t, level, 256, INT64_MIN);
    }
    sim::timeline_close(rig.tl);
    std::vector<int> fill;
    for (const auto& c : rig.read().named("fifo fill", "C")) fill.push_back(c["args"]["pairs"]);
    // About two seconds: the low and the high of each tenth of a second.
    EXPECT_GE(fill.size(), 30u);
    EXPECT_LE(fill.size(), 44u);
    size_t lows = 0, highs = 0;
    for (int f : fill) {
        lows += f <= 27;
        highs += f == 256;
    }
    EXPECT_GE(lows, fill.size() / 2 - 1);
    EXPECT_GE(highs, fill.size() / 2 - 1);
}

TEST(TimelineThinning, AFillThatMovesAllTheTimeIsHeldToItsBudget) {
    sim::counter_thinning c;
    // An hour of a FIFO that swings from empty to full every millisecond.
    uint64_t written = 0;
    const int64_t hour = 3600LL * 1000 * kMs;
    for (int64_t t = 0; t < hour; t += kMs)
        written += sim::fill_sample(c, t, (t / kMs) % 2 ? 256 : 0, 256);
    // A burst of a second, then 20 a second.
    EXPECT_LE(written, uint64_t(sim::TIMELINE_SAMPLE_BURST + 20 * 3600 + 1));
    EXPECT_GE(written, uint64_t(20 * 3600));
}

TEST(Timeline, RowsReachTheFileInBoardTimeOrderOnlyOnceNothingCanPrecedeThem) {
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    sim::timeline_codec_write(tl, 5 * kMs, 4, 0x012);
    sim::timeline_fifo_clear(tl, 2 * kMs);
    sim::timeline_codec_write(tl, 9 * kMs, 6, 0x000);
    sim::timeline_beat(tl, 6 * kMs);
    // The metadata, and the two rows before 6 ms, in order, in a whole array.
    timeline_data part = rig.read();
    EXPECT_TRUE(part.whole);
    std::vector<json> seen = happenings(part);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["name"], "fifo clear");
    EXPECT_EQ(seen[0]["ts"], 2000.0);
    EXPECT_EQ(seen[1]["name"], "codec write");
    EXPECT_EQ(seen[1]["args"], json({{"reg", 4}, {"value", "0x012"}}));
    EXPECT_EQ(part.named("process_name", "M").at(0)["args"]["name"], "floatshow");
    EXPECT_EQ(part.named("thread_name", "M").at(0)["args"]["name"], "main");

    sim::timeline_close(tl);
    const timeline_data whole = rig.read();
    EXPECT_TRUE(whole.whole);
    seen = happenings(whole);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2]["args"]["reg"], 6);
    EXPECT_EQ(seen[2]["ts"], 9000.0);
    for (const auto& e : seen) {
        EXPECT_EQ(e["ph"], "i");
        EXPECT_EQ(e["tid"], 1);
        EXPECT_EQ(e["pid"], 1);
    }
}

TEST(Timeline, RowsLearnedLateGoToThePlaceKeptForThemAsInEventsCsv) {
    // A dry spell from 2 s on: the beat wrote past it, keeping a place. The
    // fill's drop to empty and the underrun come after, both at 2 s.
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    constexpr int64_t s = 1000 * kMs;
    sim::timeline_codec_write(tl, 1 * s, 4, 0x012);
    sim::timeline_codec_write(tl, 3 * s, 6, 0x000);
    sim::timeline_beat(tl, 4 * s, 2 * s);
    sim::timeline_fifo_sample(tl, 4 * s + 500 * kMs, 0, 256, 2 * s);
    sim::timeline_underrun(tl, 2 * s, 2 * s + 500 * kMs);
    sim::timeline_close(tl);
    const timeline_data t = rig.read();
    EXPECT_TRUE(t.whole);
    std::vector<std::string> order;
    for (const auto& e : happenings(t))
        order.push_back(e["name"].get<std::string>() + "@" +
                        std::to_string(e["ts"].get<int64_t>()));
    EXPECT_EQ(order, (std::vector<std::string>{"codec write@1000000", "fifo fill@2000000",
                                               "underrun@2000000", "codec write@3000000"}));
}

TEST(Timeline, RepeatedInstantsOfAKindAreOneCountedSliceASecondOnTheKindsTrack) {
    // Ten seconds of an overrun every 20 us, and two bus errors far apart.
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    sim::timeline_bus_error(tl, 0, "first", "0x00000001");
    for (int64_t t = kMs; t < 10000 * kMs; t += 20000) sim::timeline_overrun(tl, t);
    sim::timeline_bus_error(tl, 10000 * kMs, "last", "0x00000002");
    sim::timeline_close(tl);
    const timeline_data t = rig.read();
    const auto runs = t.named("overrun", "X");
    EXPECT_GE(runs.size(), 10u);
    EXPECT_LE(runs.size(), 11u);
    uint64_t count = 0;
    for (const auto& r : runs) {
        count += r["args"]["count"].get<uint64_t>();
        EXPECT_EQ(r["tid"], runs[0]["tid"]);
        EXPECT_NE(r["tid"], 1);
        EXPECT_LE(r["dur"].get<double>(), 1e6);
    }
    EXPECT_EQ(count, uint64_t((10000 * kMs - kMs) / 20000));
    bool named = false;
    for (const auto& m : t.named("thread_name", "M"))
        named = named || (m["tid"] == runs[0]["tid"] && m["args"]["name"] == "overruns");
    EXPECT_TRUE(named);
    const auto errors = t.named("bus error", "i");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1]["args"]["what"], "last");
    EXPECT_EQ(errors[1]["tid"], 1);
}

TEST(Timeline, WaitsInARunAreOneSliceAndAnOpenRunHoldsTheRowsAfterIt) {
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    // A thousand polls that each found the FIFO full for 20 us, back to back.
    for (int i = 0; i < 1000; ++i)
        sim::timeline_wait(tl, rig.waits, wait_kind::fifo, 10 * kMs + i * 20000,
                           10 * kMs + (i + 1) * 20000);
    sim::timeline_codec_write(tl, 31 * kMs, 4, 0x012);
    // The run might still grow: the rows after its start wait.
    sim::timeline_beat(tl, 32 * kMs);
    EXPECT_TRUE(happenings(rig.read()).empty());
    // The thread waits for another: its run is over.
    sim::timeline_thread_rests(tl);
    sim::timeline_beat(tl, 32 * kMs);
    const std::vector<json> seen = happenings(rig.read());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["name"], "fifo wait");
    EXPECT_EQ(seen[0]["ph"], "X");
    EXPECT_EQ(seen[0]["ts"], 10000.0);
    EXPECT_EQ(seen[0]["dur"], 20000.0);
    EXPECT_EQ(seen[0]["args"]["polls"], 1000);
    EXPECT_EQ(seen[1]["name"], "codec write");

    // Pauses: each its own slice unless back to back.
    sim::timeline_wait(tl, rig.waits, wait_kind::usleep, 40 * kMs, 50 * kMs, 10000);
    sim::timeline_wait(tl, rig.waits, wait_kind::i2c, 50 * kMs, 50 * kMs + 20700);
    sim::timeline_wait(tl, rig.waits, wait_kind::usleep, 51 * kMs, 61 * kMs, 10000);
    sim::timeline_wait(tl, rig.waits, wait_kind::usleep, 61 * kMs, 71 * kMs, 10000);
    sim::timeline_close(tl);
    const timeline_data t = rig.read();
    const auto pauses = t.named("usleep", "X");
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0]["dur"], 10000.0);
    EXPECT_EQ(pauses[0]["args"], json({{"us", 10000}}));
    EXPECT_EQ(pauses[1]["ts"], 51000.0);
    EXPECT_EQ(pauses[1]["dur"], 20000.0);
    EXPECT_EQ(pauses[1]["args"], json({{"us", 20000}, {"count", 2}}));
    EXPECT_EQ(t.named("i2c wait", "X").size(), 1u);
}

TEST(Timeline, AThreadThatWaitsAllTheTimeMakesOneSliceASecond) {
    timeline_rig rig;
    const int64_t period = 22676;  // one pair at 44.1 kHz
    for (int64_t t = 0; t < 10000 * kMs; t += period)
        sim::timeline_wait(rig.tl, rig.waits, wait_kind::fifo, t, t + period - 600);
    sim::timeline_close(rig.tl);
    const auto waits = rig.read().named("fifo wait", "X");
    EXPECT_GE(waits.size(), 10u);
    EXPECT_LE(waits.size(), 11u);
    for (const auto& w : waits) EXPECT_LE(w["dur"].get<double>(), 1e6);
}

TEST(Timeline, FrameSelectsGiveInstantsSlicesBetweenThemAndTheWindowCounter) {
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    std::thread video([&] {
        sim::timeline_thread_begins(tl, 500 * kMs);
        sim::timeline_frame(tl, 600 * kMs, true, 0, 0, 0x1111, 0, 0);
        sim::timeline_frame(tl, 640 * kMs, false, 1, 1, 0xABCDEF, 5, 5);
        sim::timeline_frame(tl, 680 * kMs, false, 2, 0, 0x2222, 10, 5);
        sim::timeline_frame(tl, 720 * kMs, false, 3, 1, 0x3333, 10, 5);
    });
    video.join();
    sim::timeline_close(tl);
    const timeline_data t = rig.read();
    bool named_video = false;
    for (const auto& m : t.named("thread_name", "M"))
        if (m["tid"] == 2) named_video = m["args"]["name"] == "video";
    EXPECT_TRUE(named_video);
    const auto start = t.named("frame start", "i");
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0]["tid"], 2);
    const auto selects = t.named("frame select", "i");
    ASSERT_EQ(selects.size(), 3u);
    EXPECT_EQ(selects[0]["args"],
              json({{"frame", 1}, {"checksum", "0x0000000000ABCDEF"}, {"picture", 1}}));
    const auto pictures = t.named("picture", "X");
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i]["ts"], 600000.0 + 40000.0 * double(i));
        EXPECT_EQ(pictures[i]["dur"], 40000.0);
        EXPECT_EQ(pictures[i]["args"]["picture"], i + 1);
    }
    // Where the sum of a timestamp and a duration rounds past the next
    // timestamp (1010361.447 + 40000 as doubles), the duration is a bit less.
    timeline_rig odd;
    std::thread later([&] {
        sim::timeline_thread_begins(odd.tl, 0);
        for (int64_t i = 0; i < 4; ++i)
            sim::timeline_frame(odd.tl, 1010361447 + i * 40 * kMs, i == 0, uint64_t(i), 0, 0, 0, 0);
    });
    later.join();
    sim::timeline_close(odd.tl);
    const auto abutting = odd.read().named("picture", "X");
    ASSERT_EQ(abutting.size(), 3u);
    for (size_t i = 0; i + 1 < abutting.size(); ++i) {
        EXPECT_LE(abutting[i]["ts"].get<double>() + abutting[i]["dur"].get<double>(),
                  abutting[i + 1]["ts"].get<double>());
        EXPECT_NEAR(abutting[i]["dur"].get<double>(), 40000.0, 1e-6);
    }
    // The window at each place it took, once.
    const auto window = t.named("window", "C");
    ASSERT_EQ(window.size(), 3u);
    EXPECT_EQ(window[1]["args"], json({{"x", 5}, {"y", 5}}));
    EXPECT_EQ(window[2]["args"], json({{"x", 10}, {"y", 5}}));
}

TEST(Timeline, TheFillShowsWhenTheFifoRanDryAndTheDacRateEachChange) {
    timeline_rig rig;
    timeline_log& tl = rig.tl;
    sim::timeline_dac_rate(tl, 1 * kMs, 44100);
    sim::timeline_dac_rate(tl, 2 * kMs, 44100);
    // A window from 10 ms: full at 10 ms, dry from 14 ms (its own point),
    // found empty at 20 ms, 200 at 30 ms; the next window from 120 ms, 100
    // at 120 ms and 130 at 150 ms. Each window gives its high and low.
    sim::timeline_fifo_fill(tl, 10 * kMs, 256, 256, INT64_MIN);
    sim::timeline_fifo_fill(tl, 20 * kMs, 0, 256, 14 * kMs);
    sim::timeline_fifo_fill(tl, 30 * kMs, 200, 256, INT64_MIN);
    sim::timeline_fifo_fill(tl, 120 * kMs, 100, 256, INT64_MIN);
    sim::timeline_fifo_fill(tl, 150 * kMs, 130, 256, INT64_MIN);
    sim::timeline_dac_rate(tl, 40 * kMs, 0);
    sim::timeline_close(tl);
    const timeline_data t = rig.read();
    std::vector<std::pair<double, int>> fill;
    for (const auto& c : t.named("fifo fill", "C"))
        fill.emplace_back(c["ts"].get<double>(), c["args"]["pairs"].get<int>());
    std::sort(fill.begin(), fill.end());
    EXPECT_EQ(fill,
              (std::vector<std::pair<double, int>>{
                  {10000.0, 256}, {14000.0, 0}, {20000.0, 0}, {120000.0, 100}, {150000.0, 130}}));
    std::vector<int> rates;
    for (const auto& c : t.named("dac rate", "C")) rates.push_back(c["args"]["hz"]);
    EXPECT_EQ(rates, (std::vector<int>{44100, 0}));
}

TEST(Timeline, NamesWithQuotesAndCommasAreEscaped) {
    const std::string odd = "a \"quoted\", comma\\back\nline";
    timeline_rig rig({"float\"show", {"floatjuke", odd, "x,y"}, {{"out", odd}, {"pace", "fast"}}});
    sim::timeline_guest_error(rig.tl, kMs, odd, "0x04", "");
    sim::timeline_snapshot(rig.tl, 2 * kMs, 25, "snap/\"1\".png");
    sim::timeline_close(rig.tl);
    const timeline_data t = rig.read();
    EXPECT_EQ(t.named("process_name").at(0)["args"]["name"], "float\"show");
    const json run = t.named("run").at(0);
    EXPECT_EQ(run["args"]["arguments"], json({"floatjuke", odd, "x,y"}));
    EXPECT_EQ(run["args"]["settings"], json({{"out", odd}, {"pace", "fast"}}));
    EXPECT_EQ(t.named("guest error").at(0)["args"]["what"], odd);
    EXPECT_EQ(t.named("snapshot").at(0)["args"]["file"], "snap/\"1\".png");
}

TEST(Timeline, AFileThatCannotBeMadeIsRefusedAndAFullDiskEndsItWithOneLine) {
    {
        timeline_log tl;
        sim::capture_error_log errors;
        errno = 0;
        EXPECT_FALSE(sim::timeline_open(tl, make_temp_dir("timeline") + "/no/such/dir/t.json",
                                        {"floatshow", {}, {}}, &errors));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(tl.on);
    }
    timeline_rig rig;
    // The disk is full from here on.
    make_full(rig.tl.out.file.fd);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        sim::timeline_codec_write(rig.tl, (i + 1) * kMs, 4, 0x012);
        sim::timeline_beat(rig.tl, (i + 2) * kMs);
    }
    sim::timeline_close(rig.tl);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "virtual board: cannot write " + rig.path + ": No space left on device\n");
    const auto listed = sim::capture_error_list(rig.errors);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].file, rig.path);
    EXPECT_EQ(listed[0].reason, "No space left on device");
}

TEST(Timeline, OnTheBoardAFullDiskEndsTheTraceWithOneLineAndStatus74) {
    const std::string path = make_temp_dir("timeline") + "/run.json";
    board_rig rig("timeline=" + path);
    ASSERT_TRUE(rig.b->timeline.on);
    rig.start_dac();
    // The disk is full from here on.
    make_full(rig.b->timeline.out.file.fd);
    testing::internal::CaptureStderr();
    hw_usleep(1500000);
    sim::board_beat(*rig.b);
    rig.finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "virtual board: cannot write " + path + ": No space left on device\n");
    EXPECT_EQ(rig.b->exit_status, 74);
    const nlohmann::json s = nlohmann::json::parse(rig.file("summary.json"));
    EXPECT_EQ(s["capture_errors"],
              nlohmann::json::array({{{"file", path}, {"error", "No space left on device"}}}));
    // What reached the file before is whole, an array still; the other
    // captures too.
    EXPECT_TRUE(read_timeline(path).whole);
    EXPECT_FALSE(events_of(read_events(rig.dir), "codec").empty());
}

TEST(Timeline, OnTheBoardTheTraceShowsWhatTheEventsAndSummaryShow) {
    const std::string path = make_temp_dir("timeline") + "/run.json";
    board_rig rig("timeline=" + path);
    rig.start_dac();
    rig.push(2000);
    rig.busy(20000000);  // the FIFO runs dry while a stream plays
    rig.push(300);
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    for (int i = 0; i < 3; ++i) reg_write(fifo, FIFO_RIGHT, 1);  // no room: overruns
    reg_write(fifo, FIFO_CLEAR, 1);
    (void)reg_read(fifo, FIFO_LEFT);                                    // a guest error
    reg_write(rig.block(OC_I2C_AUDIO_PHYS + OC_I2C_AUDIO_SPAN), 0, 5);  // a bus error
    hw_usleep(20000);
    rig.finish();

    const timeline_data t = read_timeline(path);
    EXPECT_TRUE(t.whole);
    const csv_table events = read_events(rig.dir);
    const json_object s = read_summary(rig.dir);
    const struct {
        const char* instant;
        const char* row;
        const char* count;
    } kinds[] = {
        {"underrun", "underrun", "underruns"},    {"overrun", nullptr, "overruns"},
        {"fifo clear", "fifo-clear", nullptr},    {"guest error", "guest-error", "guest_errors"},
        {"bus error", "bus-error", "bus_errors"}, {"codec write", "codec", nullptr},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.instant);
        // Each alone an instant, a run of them one slice that counts them.
        const auto seen = t.named(k.instant, "i");
        size_t counted = seen.size();
        for (const auto& run : t.named(k.instant, "X"))
            counted += run["args"]["count"].get<size_t>();
        EXPECT_GT(counted, 0u);
        if (k.count) {
            EXPECT_EQ(counted, s[k.count].get<size_t>());
        }
        if (!k.row) continue;
        const auto rows = events_of(events, k.row);
        ASSERT_EQ(seen.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(int64_t(seen[i]["ts"].get<double>()), std::stoll(rows[i]["t_us"]));
            if (std::string(k.row).ends_with("error")) {
                EXPECT_EQ(seen[i]["args"]["what"], rows[i]["detail"]);
            }
        }
    }
    EXPECT_EQ(t.named("underrun").at(0)["args"]["length_us"],
              std::stoll(events_of(events, "underrun").at(0)["length_us"]));
    // The pushes waited for room; the fill fell to empty and came back.
    EXPECT_FALSE(t.named("fifo wait", "X").empty());
    std::vector<int> fill;
    for (const auto& c : t.named("fifo fill", "C")) fill.push_back(c["args"]["pairs"]);
    ASSERT_GE(fill.size(), 2u);
    EXPECT_NE(std::find(fill.begin(), fill.end(), 0), fill.end());
    EXPECT_GE(*std::max_element(fill.begin(), fill.end()), 248);
    const auto pause = t.named("usleep", "X");
    ASSERT_EQ(pause.size(), 1u);
    EXPECT_EQ(pause[0]["dur"], 20000.0);
    EXPECT_EQ(t.named("dac rate", "C").back()["args"]["hz"], 44100);
}

TEST(Timeline, OnTheBoardTheFillShowsTheTakesOfADacStartedUnderAFullFifo) {
    const std::string path = make_temp_dir("timeline") + "/run.json";
    board_rig rig("timeline=" + path);
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    rig.push(256);  // full, with nothing to take it
    rig.busy(101000000);
    // A new window of the fill, seen full; then the DAC takes while the
    // program reads the level.
    ASSERT_EQ(reg_read(fifo, FIFO_LEVEL), 256u);
    rig.start_dac();
    uint32_t low = UINT32_MAX;
    int64_t low_ns = 0;
    for (const int64_t until = rig.now() + 3000000; rig.now() < until;) {
        const uint32_t level = reg_read(fifo, FIFO_LEVEL);
        if (level < low) {
            low = level;
            low_ns = rig.now();
        }
    }
    ASSERT_LT(low, 256u - 32u);
    rig.finish();
    // The lowest the program saw is a point of the fill, at the read that saw
    // it first.
    const auto fill = read_timeline(path).named("fifo fill", "C");
    const auto low_point = std::find_if(fill.begin(), fill.end(), [&](const json& c) {
        return c["args"]["pairs"] == low && c["ts"] == double(low_ns) / 1000.0;
    });
    EXPECT_NE(low_point, fill.end());
}

TEST(Timeline, AnotherCaptureThatFailsIsAnInstantOfTheBoard) {
    const std::string path = make_temp_dir("timeline") + "/run.json";
    board_rig rig("trace=1,timeline=" + path);
    // The trace's disk is full from here on.
    make_full(rig.b->trace.file.fd);
    testing::internal::CaptureStderr();
    for (unsigned i = 0; i < 2000; ++i) reg_write(rig.block(VIP_MIX_PHYS), MIX_LAYER2_X, i);
    rig.finish();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.b->exit_status, 74);
    const timeline_data t = read_timeline(path);
    EXPECT_TRUE(t.whole);
    const auto failed = t.named("capture failure", "i");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["args"],
              json({{"file", "trace.csv"}, {"reason", "No space left on device"}}));
}
