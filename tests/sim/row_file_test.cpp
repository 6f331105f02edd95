// SPDX-License-Identifier: GPL-2.0-or-later
// Files of rows end on a whole row, whatever the disk takes, and a row put
// in before rows written after it lands in its place; events.csv keeps its
// rows in board-time order when a dry spell's row comes after later rows.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sim/capture/events.h"
#include "sim/capture/row_file.h"
#include "tests/support/captures.h"
#include "tests/support/process.h"

namespace {

std::string row(int i) {
    char text[32];
    snprintf(text, sizeof text, "%06d,some,fields\n", i);
    return text;
}

// A limit on the size of any file this process writes (SIGXFSZ ignored): a
// write past it fails with EFBIG, or writes only what fits, as on a full
// disk.
struct file_size_limit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
};

}  // namespace

TEST(RowFile, AFullDiskLeavesWholeRowsOnly) {
    const std::string dir = make_temp_dir("rows");
    const std::string path = dir + "/rows.csv";
    const size_t row_size = row(0).size();
    sim::row_file f;
    {
        // Room for 1000.5 rows: the write that crosses the limit is cut.
        const file_size_limit limit(row_size * 1000 + row_size / 2);
        ASSERT_TRUE(sim::row_file_open(f, path));
        for (int i = 0; i < 3000; ++i) sim::row_file_add(f, row(i));
        EXPECT_FALSE(sim::row_file_flush(f));
    }
    EXPECT_EQ(f.error, EFBIG);
    EXPECT_FALSE(sim::row_file_ok(f));
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.size() % row_size, 0u) << "the file ends inside a row";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.substr(0, row_size), row(0));
    std::filesystem::remove_all(dir);
}

TEST(RowFile, ARowPutInLandsInItsPlaceInPlaceOrByCopy) {
    // A short tail is moved along in place, a long one (over 4 MiB) by a
    // copy that takes the file's name.
    for (int rows_after : {3, 300000}) {
        SCOPED_TRACE(rows_after);
        const std::string dir = make_temp_dir("rows");
        const std::string path = dir + "/rows.csv";
        sim::row_file f;
        ASSERT_TRUE(sim::row_file_open(f, path));
        std::string want;
        for (int i = 0; i < 10; ++i) sim::row_file_add(f, row(i));
        const uint64_t at = f.written + f.pending.size();
        for (int i = 0; i < rows_after; ++i) sim::row_file_add(f, row(100 + i));
        ASSERT_TRUE(sim::row_file_insert(f, at, row(50)));
        sim::row_file_add(f, row(999999));
        ASSERT_TRUE(sim::row_file_close(f));
        for (int i = 0; i < 10; ++i) want += row(i);
        want += row(50);
        for (int i = 0; i < rows_after; ++i) want += row(100 + i);
        want += row(999999);
        EXPECT_TRUE(read_file(path) == want);
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
        std::filesystem::remove_all(dir);
    }
}

TEST(EventRows, ARowThatComesLateGoesToThePlaceKeptForIt) {
    // Rows at 1..5 s written, a place kept at 2 s (audio side); the late row
    // comes with the next batch. Rows of the video side at 2 s go before it,
    // those of the board after it.
    const std::string dir = make_temp_dir("events");
    sim::event_log log;
    ASSERT_TRUE(sim::events_open(log, dir, nullptr));
    constexpr int64_t s = 1000000000;
    auto add = [&](int64_t t_ns, sim::event_side side, const char* event) {
        sim::event_add(log, t_ns, side, {.event = event});
    };
    add(1 * s, sim::event_side::video, "frame");
    add(2 * s, sim::event_side::video, "frame");
    add(2 * s, sim::event_side::board, "bus-error");
    add(3 * s, sim::event_side::video, "frame");
    std::vector<sim::event_row> rows;
    {
        std::lock_guard lock(log.mu);
        rows = sim::events_take_before(log, 4 * s);
    }
    sim::events_write(log, rows, 2 * s);
    add(2 * s, sim::event_side::audio, "underrun");  // the late row
    add(4 * s, sim::event_side::video, "frame");
    sim::events_close(log);
    const csv_table t = read_events(dir);
    std::vector<std::string> kinds;
    for (const auto& r : t.rows) kinds.push_back(r["event"] + "@" + r["t_us"]);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"frame@1000000", "frame@2000000", "underrun@2000000",
                                        "bus-error@2000000", "frame@3000000", "frame@4000000"}));
    std::filesystem::remove_all(dir);
}
