// SPDX-License-Identifier: GPL-2.0-or-later
// The FIFO as the feeding thread meets it on the board: what a poll that
// finds it full answers next, and which dry spells are underruns and which
// the pause between two passes of a player.

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "hw/pause.h"
#include "tests/sim/board_rig.h"
#include "tests/support/captures.h"

namespace {

constexpr int64_t kMs = 1000000;

// Pushes without waiting until the FIFO holds its depth. The pause
// first brings a real-time thread's time to wall time, however long the
// rig took to set up.
void fill(const board_rig& rig) {
    hw_usleep(1000);
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    while (reg_read(fifo, FIFO_LEVEL) < reg_read(fifo, FIFO_DEPTH)) {
        reg_write(fifo, FIFO_LEFT, 7);
        reg_write(fifo, FIFO_RIGHT, 7);
    }
}

}  // namespace

TEST(FifoPolls, APollThatFindsTheFifoFullTakesTheThreadToWhenTheAnswerChanges) {
    // Fast pace: on to the DAC's next take, one pair of room. Real time: on
    // to when the DAC has taken all but an eighth, asleep, so that the thread
    // wakes a couple of hundred times a second.
    const struct {
        const char* settings;
        uint32_t level_after;
    } cases[] = {{"", 255}, {"pace=realtime,view=none,sound=0", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        board_rig rig(c.settings);
        rig.start_dac();
        fill(rig);
        volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
        const int64_t before = rig.now();
        EXPECT_EQ(reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL, FIFO_STATUS_FULL);
        const int64_t waited = rig.now() - before;
        EXPECT_EQ(reg_read(fifo, FIFO_LEVEL), c.level_after);
        EXPECT_EQ(reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL, 0u);
        // The time the DAC takes for the pairs it took: 1 / 44100 s each.
        const double periods = double(waited) * 44100 / 1e9;
        EXPECT_NEAR(periods, 256 - c.level_after, 1.5) << waited << " ns";
        rig.finish();
    }
}

TEST(FifoPolls, AFifoThatNeverDrainsCostsEachPollItsBusTimeOnly) {
    for (const char* pace : {"pace=fast", "pace=realtime,view=none,sound=0"}) {
        SCOPED_TRACE(pace);
        board_rig rig(std::string(pace) + ",fault=fifo-full,bus_ns=1000");
        rig.start_dac();
        fill(rig);
        volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
        const int64_t before = rig.now();
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL, FIFO_STATUS_FULL);
        EXPECT_EQ(rig.now() - before, 100 * 1000);
        rig.finish();
    }
}

TEST(PassGaps, ADrySpellOverWhichTheFeederPausedIsThePauseBetweenPasses) {
    // What the feeding thread does between two blocks of pushes, after the
    // FIFO (256 pairs, 5.8 ms at 44.1 kHz) was full.
    const struct {
        const char* what;
        int64_t pause_ns, busy_ns;
        int underruns, gaps;
    } cases[] = {
        {"a pause longer than the FIFO", 12 * kMs, 0, 0, 1},
        {"work without a pause", 0, 12 * kMs, 1, 0},
        {"a pause the FIFO outlasts", 2 * kMs, 0, 0, 0},
        {"a short pause, then work", 2 * kMs, 12 * kMs, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board_rig rig;
        rig.start_dac();
        rig.push(1000);
        if (c.pause_ns) hw_usleep(unsigned(c.pause_ns / 1000));
        if (c.busy_ns) rig.busy(c.busy_ns);
        rig.push(1000);
        // The flag goes with the push that ends the spell: the next spell,
        // without a pause, is an underrun again.
        rig.busy(12 * kMs);
        rig.push(10);
        rig.finish();
        const json_object s = read_summary(rig.dir);
        EXPECT_EQ(s["underruns"], c.underruns + 1);
        EXPECT_EQ(s["pass_gaps"], c.gaps);
        const csv_table events = read_events(rig.dir);
        EXPECT_EQ(events_of(events, "underrun").size(), size_t(c.underruns + 1));
        const auto gaps = events_of(events, "pass-gap");
        ASSERT_EQ(gaps.size(), size_t(c.gaps));
        double gap_ms = 0;
        for (const auto& g : gaps) gap_ms += std::stod(g["length_us"]) / 1000;
        EXPECT_NEAR(s["pass_gap_ms"].get<double>(), gap_ms, 0.001);
        if (c.gaps) {
            EXPECT_GT(gap_ms, 6) << "the pause less what the FIFO held";
        }
        // Every pair pushed was played, a gap or an underrun heard as silence.
        EXPECT_EQ(s["sample_pairs"], 2010);
    }
}
