// SPDX-License-Identifier: GPL-2.0-or-later
// The live view's settings, the pause of board time, and a build without
// the live view refusing what it cannot do.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "board_rig.h"
#include "hw/fifo_regs.h"
#include "sim/board/settings.h"
#include "sim/models/clock.h"

using namespace sim;

// Settings strings for the live view are parsed and compared field by field, and a few bad ones
// must be turned down. A real-time clock is then paused and resumed, first around plain readings,
// then from a second thread while the test's own thread sleeps in board time. A whole board is
// paused too, to hold up a register read. Where FLOAT_LIVE_VIEW_BUILT is 0, the same settings
// still parse, and board_create is what refuses them.
TEST(LiveSettings, ViewSoundAndRecordAreTaken) {
    struct row {
        const char* value;
        live_choice view, sound;
        int width, height;
        const char* record;
    };
    // Keys left out of a row pin the defaults: 960x540, automatic for view and sound, no
    // recording. The null row stands for no list at all.
    const row rows[] = {
        {nullptr, live_choice::automatic, live_choice::automatic, 960, 540, ""},
        {"view=window", live_choice::on, live_choice::automatic, 960, 540, ""},
        {"view=window:1920x1080,sound=0", live_choice::on, live_choice::off, 1920, 1080, ""},
        {"view=none,sound=1,record=a/b.mp4", live_choice::off, live_choice::on, 960, 540,
         "a/b.mp4"},
        {"record=x.mkv", live_choice::automatic, live_choice::automatic, 960, 540, "x.mkv"},
    };
    for (const row& r : rows) {
        // A std::string cannot be built from a null pointer, so the first row gets a printable
        // name.
        const std::string shown = r.value ? r.value : "(none)";
        const parsed_settings c = parse_board_settings(r.value);
        ASSERT_EQ(c.error, "") << shown;
        EXPECT_EQ(c.settings.view, r.view) << shown;
        EXPECT_EQ(c.settings.sound, r.sound) << shown;
        EXPECT_EQ(c.settings.view_width, r.width) << shown;
        EXPECT_EQ(c.settings.view_height, r.height) << shown;
        EXPECT_EQ(c.settings.record, r.record) << shown;
    }
    for (const char* bad :
         {"view=yes", "view=window:0x0", "view=window:640", "sound=2", "record=x.avi", "record="}) {
        const parsed_settings c = parse_board_settings(bad);
        EXPECT_NE(c.error.find("bad value"), std::string::npos) << bad << ": " << c.error;
    }
}

TEST(LivePause, RealtimeBoardTimeStandsStillWhilePaused) {
    board_clock c;
    clock_init(c, {board_pace::realtime, 0, 0, 25}, nullptr);
    usleep(20000);
    clock_set_paused(c, true);
    // Read only after the pause: a reading taken before it would miss the time up to the pause,
    // and the exact comparison below would fail.
    const int64_t at = clock_latest(c);
    usleep(200000);
    EXPECT_EQ(clock_latest(c), at) << "board time moved while paused";
    clock_set_paused(c, false);
    const int64_t after = clock_latest(c);
    EXPECT_GE(after, at);
    // The pause lasted at least 200 ms of wall time, so counting it would break the 50 ms limit,
    // which otherwise leaves room for a slow host.
    EXPECT_LT(after - at, 50000000) << "the pause's wall time counted as board time";
    // A pause of board time holds a thread that sleeps through it.
    thread_clock& t = clock_self(c);
    const int64_t from = monotonic_ns();
    std::thread resume([&] {
        usleep(50000);
        clock_set_paused(c, true);
        usleep(300000);
        clock_set_paused(c, false);
    });
    // The helper pauses the clock about 50 ms into this sleep and holds it for 300 ms. 200 ms of
    // board time then takes about 500 ms of wall time; the check asks for 450, well above the 200
    // of a sleep that ignored the pause.
    clock_pause(c, t, 200000);  // 200 ms of board time
    resume.join();
    EXPECT_GE(monotonic_ns() - from, 450000000) << "the sleep ended during the pause";
    clock_release(c);
}

TEST(LivePause, APausedThreadWaitsAtItsNextAccess) {
    board_rig rig("depth=4");
    // Paused before the player thread exists, so that its first register read already meets the
    // pause.
    clock_set_paused(rig.b->clock, true);
    std::atomic<bool> done{false};
    std::thread player([&] {
        reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_STATUS);
        done.store(true);
    });
    usleep(100000);
    EXPECT_FALSE(done.load()) << "a register access went through while paused";
    // The clock must run again before the join, or the join would wait for a thread that is itself
    // held.
    clock_set_paused(rig.b->clock, false);
    player.join();
    EXPECT_TRUE(done.load());
}

#if !FLOAT_LIVE_VIEW_BUILT
TEST(LiveSettings, ABuildWithoutTheLiveViewRefusesIt) {
    const std::string out = make_temp_dir("nolive");
    for (const char* ask : {"view=window", "sound=1", "record=x.mkv"}) {
        const std::string list = "pace=fast,quiet=1,out=" + out + "," + ask;
        const parsed_settings c = parse_board_settings(list.c_str());
        // Parsing accepts the request even in this build; the refusal has to come from
        // board_create.
        ASSERT_EQ(c.error, "");
        std::string error;
        virtual_board* b = board_create(c.settings, &error);
        EXPECT_EQ(b, nullptr) << ask;
        board_destroy(b);
        EXPECT_NE(error.find("FLOAT_LIVE_VIEW=OFF"), std::string::npos) << ask << ": " << error;
    }
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
}
#endif
