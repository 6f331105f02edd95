// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's own lines, and those of the display libraries it would try, stay
// off standard error unless SDL_LOGGING asks for them: the board's line is
// the one a user reads.

#include "live_support.h"

using namespace live_test;

TEST(SdlLines, OnlyTheBoardSpeaksUnlessSdlLoggingIsSet) {
    const scratch folder("sdl-lines");
    const std::string& out = folder.dir;
    const std::string tone = out + "/tone.wav";
    // 32 kHz: the device is opened at the codec's rate and again at the
    // song's, and the disk driver warns at each opening.
    ASSERT_EQ(run_program({"/usr/bin/sox", "-n", "-r", "32000", "-c", "2", "-b", "16", tone,
                           "synth", "1", "sine", "440"},
                          {})
                  .status,
              0);
    const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                                 "SDL_VIDEODRIVER", "SDL_LOGGING"};
    const std::vector<std::string> disk = {
        "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out + "/a.raw", "DISPLAY", "SDL_LOGGING"};
    std::vector<std::string> disk_logged = disk;
    disk_logged.back() = "SDL_LOGGING=1";
    struct row {
        const char* what;
        const char* settings;
        std::vector<std::string> env;
        int status;
        std::string err;  // all of it, or for `contains` a part of it
        bool contains;
    };
    const row rows[] = {
        {"a window without a display", "view=window,sound=0", no_display, 1,
         "virtual board: view=window: no display: DISPLAY and WAYLAND_DISPLAY are unset\n", false},
        {"sound through the disk driver", "view=none,sound=1", disk, 0, "", false},
        {"the same with SDL_LOGGING", "view=none,sound=1", disk_logged, 0,
         "You are using the SDL disk i/o audio driver!", true},
    };
    for (const row& r : rows) {
        std::vector<std::string> env = r.env;
        env.push_back(std::string("FLOAT_BOARD=virtual,pace=fast,quiet=1,stop=1,snap=0,out=") +
                      out + "/o," + r.settings);
        const proc_result p = run_program({FLOATJUKE_PATH, "missing.m2v", tone}, env, out, 120);
        EXPECT_EQ(p.status, r.status) << r.what << ": " << p.err;
        if (r.contains)
            EXPECT_NE(p.err.find(r.err), std::string::npos) << r.what << ": " << p.err;
        else
            EXPECT_EQ(p.err, r.err) << r.what;
    }
}
