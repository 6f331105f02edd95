// SPDX-License-Identifier: GPL-2.0-or-later
// The live window under Xvfb: what the X screen shows of it is the board's
// output, its keys pause board time and end the run.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "live_support.h"

using namespace live_test;

namespace {

// PSNR of two pictures by ImageMagick ("inf" for equal ones).
double psnr(const std::string& a, const std::string& b) {
    const proc_result r =
        run_program({"/usr/bin/env", "compare", "-metric", "PSNR", a, b, "null:"}, {});
    if (r.err.rfind("inf", 0) == 0) return INFINITY;
    return std::atof(r.err.c_str());
}

long file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

}  // namespace

TEST(LiveWindow, ShowsTheMixerOutputAndEndsOnEscape) {
    xvfb x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << read_file(x.log);
    const scratch folder("window");
    const std::string& out = folder.dir;
    // A snapshot of every picture, all kept, so that the neighbours in time
    // of whichever one the window shows when the board is paused are there.
    background run(
        {FLOATSHOW_PATH},
        {"DISPLAY=" + x.display,
         "FLOAT_BOARD=virtual,pace=fast,quiet=1,view=window,sound=0,snap=1,snap_keep=0,stop=60,"
         "out=" +
             out},
        demo_media_dir(), out);
    const std::string w = find_window(x.display, run.pid);
    ASSERT_FALSE(w.empty()) << x.display << ": " << read_file(run.err_path);
    usleep(800000);  // a few pictures in, or more time for a slow build to show them
    for (int i = 0; i < 600 && number_after(window_title(x.display, w), "picture ") < 3; ++i)
        usleep(100000);
    ASSERT_TRUE(set_paused(x.display, w, true));
    // The window has drawn what the paused board shows once its title says
    // paused and stays the same.
    std::string title, before;
    for (int i = 0; i < 100 && (title.find("(paused)") == std::string::npos || title != before);
         ++i) {
        before = title;
        usleep(300000);
        title = window_title(x.display, w);
    }
    // What the paused board shows, as the window's key writes it. Not the
    // snapshot of the picture the title names: the pause may come between
    // the program's move of the window and its select of the next picture
    // (the mixer stopped, or the picture at its next place).
    const std::string shown = out + "/snap/key-001.png";
    press(x.display, w, "s");
    ASSERT_TRUE(wait_for_png(shown)) << "no snapshot from the window's key";
    const std::string geometry =
        x_tool(x.display, {"/usr/bin/xdotool", "getwindowgeometry", "--shell", w}).out;
    const std::string screen = out + "/screen.png";
    const proc_result grab = run_program(
        {"/bin/sh", "-c", "xwd -root -silent | convert xwd:- " + screen}, {"DISPLAY=" + x.display});
    ASSERT_EQ(grab.status, 0) << grab.err;
    EXPECT_EQ(window_title(x.display, w), title) << "board time moved while paused";

    // What the board shows, scaled to the window; against the window's part
    // of the screen.
    ASSERT_NE(title.find("(paused)"), std::string::npos) << title;
    const long picture = long(number_after(title, "picture "));
    ASSERT_GT(picture, 0) << title;
    const int left = int(number_after(geometry, "X=")), top = int(number_after(geometry, "Y="));
    EXPECT_EQ(number_after(geometry, "WIDTH="), 960);
    EXPECT_EQ(number_after(geometry, "HEIGHT="), 540);
    char snap[32];
    const proc_result crop =
        run_program({"/usr/bin/env", "convert", screen, "-crop",
                     "960x540+" + std::to_string(left) + "+" + std::to_string(top), "+repage",
                     out + "/window.png"},
                    {});
    ASSERT_EQ(crop.status, 0) << crop.err;
    const proc_result scale = run_program(
        {"/usr/bin/env", "convert", shown, "-scale", "960x540", out + "/expected.png"}, {});
    ASSERT_EQ(scale.status, 0) << scale.err;
    EXPECT_GE(psnr(out + "/window.png", out + "/expected.png"), 30.0) << title;
    // A neighbour in time is a different picture: the match is not loose.
    snprintf(snap, sizeof snap, "/snap/%06ld.png", picture > 3 ? picture - 3 : picture + 3);
    run_program({"/usr/bin/env", "convert", out + snap, "-scale", "960x540", out + "/other.png"},
                {});
    EXPECT_LT(psnr(out + "/window.png", out + "/other.png"),
              psnr(out + "/window.png", out + "/expected.png"));

    press(x.display, w, "Escape");
    EXPECT_EQ(run.wait(60), 0) << read_file(run.err_path);
    const json_object summary = read_summary(out);
    EXPECT_EQ(summary["end"], "window");
    EXPECT_EQ(summary["pictures_shown"], picture) << "paused until the end";
}

TEST(LiveWindow, PauseHoldsBoardTimeAndTheDac) {
    xvfb x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << read_file(x.log);
    const scratch folder("pause");
    const std::string& out = folder.dir;
    const double started = now_s();
    background run({FLOATSHOW_PATH},
                   {"DISPLAY=" + x.display,
                    "FLOAT_BOARD=virtual,pace=realtime,quiet=1,view=window,sound=0,snap=0,stop=3,"
                    "out=" +
                        out},
                   demo_media_dir(), out);
    const std::string w = find_window(x.display, run.pid);
    ASSERT_FALSE(w.empty()) << x.display << ": " << read_file(run.err_path);
    // Into the sound (a tenth of a second of it on disk) with a picture
    // shown: a loaded machine may take its time to get there.
    const std::string wav = out + "/audio.wav";
    for (int i = 0; i < 600 && (file_size(wav) < 44 + 4410 * 4 ||
                                number_after(window_title(x.display, w), "picture ") < 1);
         ++i)
        usleep(100000);
    ASSERT_TRUE(set_paused(x.display, w, true));
    usleep(300000);
    const double paused_at = number_after(window_title(x.display, w), "board ");
    usleep(1000000);
    const double still_at = number_after(window_title(x.display, w), "board ");
    ASSERT_TRUE(set_paused(x.display, w, false));
    EXPECT_EQ(run.wait(60), 0) << read_file(run.err_path);
    EXPECT_GT(paused_at, 0);
    EXPECT_EQ(paused_at, still_at) << "board time moved during a second of pause";
    EXPECT_GE(now_s() - started, 3 + 1.3) << "the pause did not count towards stop=3";

    const json_object summary = read_summary(out);
    EXPECT_EQ(summary["end"], "stop");
    EXPECT_EQ(summary["overruns"], 0) << summary << "\n" << read_file(out + "/stdout.txt");
    // Had the DAC gone on through the pause (1.3 s of it), the FIFO would
    // have run dry for as long. (A loaded machine may cause shorter dry
    // spells of its own.)
    const csv_table events = read_events(out);
    for (const csv_row& u : events_of(events, "underrun"))
        EXPECT_LT(std::stol(u["length_us"]), 1000000)
            << "a dry spell of " << u["length_us"] << " us at " << u["t_us"];
    // The pictures on either side of the pause are a picture period or so
    // apart in board time, not the pause's length (a loaded machine may
    // hold the video thread back for a while of its own).
    const long paused_us = std::lround(paused_at * 1e6);
    long last_before = -1, first_after = -1;
    for (const csv_row& f : events_of(events, "frame")) {
        const long t = std::stol(f["t_us"]);
        if (t <= paused_us) last_before = t;
        if (t > paused_us && first_after < 0) first_after = t;
    }
    ASSERT_GE(last_before, 0) << "no picture before the pause";
    ASSERT_GE(first_after, 0) << "no picture after the pause";
    EXPECT_LT(first_after - last_before, 1000000) << "a gap in board time across the pause (us)";
}

TEST(LiveWindow, ADisplayThatGoesAwayEndsTheRunWithItsCaptures) {
    xvfb x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << read_file(x.log);
    const scratch folder("display-gone");
    const std::string& out = folder.dir;
    background run({FLOATSHOW_PATH},
                   {"DISPLAY=" + x.display,
                    "FLOAT_BOARD=virtual,pace=fast,quiet=1,view=window,sound=0,stop=60,out=" + out},
                   demo_media_dir(), out);
    ASSERT_FALSE(find_window(x.display, run.pid).empty()) << read_file(run.err_path);
    // Once the program plays, well after the board has started.
    for (int i = 0; i < 600 && access((out + "/audio.wav").c_str(), F_OK) != 0; ++i) usleep(100000);
    x.stop();
    // Xlib ends a client whose server is gone with status 1; the board's
    // end of the run must not take the window's own thread down first.
    const int status = run.wait(60);
    const std::string err = read_file(run.err_path);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err.find("terminate called"), std::string::npos) << err;
    const json_object summary = read_summary(out);
    EXPECT_EQ(summary["exit_status"], 1);
    EXPECT_EQ(summary["end"], "program");
}

TEST(LiveWindow, AWindowDestroyedFromOutsideEndsTheRunAsItsClose) {
    xvfb x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << read_file(x.log);
    const scratch folder("window-gone");
    const std::string& out = folder.dir;
    background run({FLOATSHOW_PATH},
                   {"DISPLAY=" + x.display,
                    "FLOAT_BOARD=virtual,pace=fast,view=window,sound=0,snap=0,stop=60,out=" + out},
                   demo_media_dir(), out);
    const std::string w = find_window(x.display, run.pid);
    ASSERT_FALSE(w.empty()) << read_file(run.err_path);
    for (int i = 0; i < 600 && access((out + "/audio.wav").c_str(), F_OK) != 0; ++i) usleep(100000);
    // The server destroys the window; SDL's next requests on it fail.
    x_tool(x.display, {"/usr/bin/xdotool", "windowclose", w});
    const int status = run.wait(60);
    const std::string err = read_file(run.err_path);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err.find("X Error of failed request"), std::string::npos) << err;
    // BadWindow or BadDrawable, whichever request meets the window first.
    EXPECT_NE(err.find("the live window ends on an X error: Bad"), std::string::npos) << err;
    const json_object summary = read_summary(out);
    EXPECT_EQ(summary["end"], "window");
    const std::string events = read_file(out + "/events.csv");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), '\n') << "events.csv ends in a cut row";
}

namespace {

// The window's place and size as the X server has them.
struct geometry {
    int x = -1, y = -1, width = -1, height = -1;
};

geometry geometry_of(const std::string& display, const std::string& window) {
    const std::string g =
        x_tool(display, {"/usr/bin/xdotool", "getwindowgeometry", "--shell", window}).out;
    return {int(number_after(g, "X=")), int(number_after(g, "Y=")), int(number_after(g, "WIDTH=")),
            int(number_after(g, "HEIGHT="))};
}

// Waits until the window's geometry has stayed the same for a while.
geometry settled_geometry(const std::string& display, const std::string& window) {
    geometry last = geometry_of(display, window);
    for (int i = 0, same = 0; i < 100 && same < 5; ++i) {
        usleep(100000);
        const geometry g = geometry_of(display, window);
        same = g.x == last.x && g.y == last.y && g.width == last.width && g.height == last.height
                   ? same + 1
                   : 0;
        last = g;
    }
    return last;
}

// PSNR of the window's part of the screen against the snapshot `snap` as it
// fits the window: scaled with its aspect kept, black bars beside or above.
double window_against(const std::string& display, const std::string& dir, const geometry& g,
                      const std::string& snap) {
    const std::string size = std::to_string(g.width) + "x" + std::to_string(g.height);
    const proc_result grab =
        run_program({"/bin/sh", "-c", "xwd -root -silent | convert xwd:- " + dir + "/screen.png"},
                    {"DISPLAY=" + display});
    EXPECT_EQ(grab.status, 0) << grab.err;
    run_program({"/usr/bin/env", "convert", dir + "/screen.png", "-crop",
                 size + "+" + std::to_string(g.x) + "+" + std::to_string(g.y), "+repage",
                 dir + "/window.png"},
                {});
    run_program({"/usr/bin/env", "convert", snap, "-resize", size, "-background", "black",
                 "-gravity", "center", "-extent", size, dir + "/expected.png"},
                {});
    return psnr(dir + "/window.png", dir + "/expected.png");
}

}  // namespace

// `f` asks for full screen. A window manager makes the window the screen's
// size; without one the window keeps its size. Either way the picture fits
// what the window shows, and a second `f` brings the window back.
TEST(LiveWindow, FullScreenFitsWhatTheWindowShowsAndTogglesBack) {
    struct row {
        const char* what;
        bool window_manager;
    };
    for (const row& r : {row{"without a window manager", false}, row{"under evilwm", true}}) {
        SCOPED_TRACE(r.what);
        xvfb x;
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start: " << read_file(x.log);
        const scratch folder("full-screen");
        const std::string& out = folder.dir;
        std::unique_ptr<background> wm;
        if (r.window_manager) {
            // Xvfb has only its built-in fonts. Started again should it end
            // before it took the screen (a server slow to answer).
            bool up = false;
            for (int i = 0; i < 300 && !up; ++i, usleep(100000)) {
                if (wm && waitpid(wm->pid, nullptr, WNOHANG) == wm->pid) {
                    wm->pid = -1;
                    wm.reset();
                }
                if (!wm)
                    wm = std::make_unique<background>(
                        std::vector<std::string>{"/usr/bin/evilwm", "-fn", "fixed"},
                        std::vector<std::string>{"DISPLAY=" + x.display}, out, x.logs.dir);
                up = x_tool(x.display, {"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                         .out.find("window id") != std::string::npos;
            }
            ASSERT_TRUE(up) << "evilwm did not start: " << read_file(x.logs.dir + "/stderr.txt");
        }
        background run({FLOATSHOW_PATH},
                       {"DISPLAY=" + x.display,
                        // Real time: a loaded machine neither ends the
                        // run early nor starves the window.
                        "FLOAT_BOARD=virtual,pace=realtime,quiet=1,view=window,sound=0,snap=0,"
                        "stop=60,out=" +
                            out},
                       demo_media_dir(), out);
        const std::string w = find_window(x.display, run.pid);
        ASSERT_FALSE(w.empty()) << read_file(run.err_path);
        usleep(800000);
        ASSERT_TRUE(set_paused(x.display, w, true));
        // What the paused board shows, as the window's key writes it.
        const std::string snap = out + "/snap/key-001.png";
        press(x.display, w, "s");
        ASSERT_TRUE(wait_for_png(snap)) << "no snapshot from the window's key";
        const geometry before = settled_geometry(x.display, w);
        press(x.display, w, "f");
        const geometry full = settled_geometry(x.display, w);
        if (r.window_manager) {
            EXPECT_EQ(full.width, 1280);
            EXPECT_EQ(full.height, 800);
        } else {
            EXPECT_EQ(full.width, before.width);
            EXPECT_EQ(full.height, before.height);
        }
        EXPECT_GE(window_against(x.display, out, full, snap), 30.0);
        press(x.display, w, "f");
        const geometry back = settled_geometry(x.display, w);
        EXPECT_EQ(back.width, before.width);
        EXPECT_EQ(back.height, before.height);
        EXPECT_GE(window_against(x.display, out, back, snap), 30.0);
        press(x.display, w, "Escape");
        EXPECT_EQ(run.wait(60), 0) << read_file(run.err_path);
    }
}
