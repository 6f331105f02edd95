// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/window.h"

#include <SDL2/SDL_syswm.h>

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/capture/capture_names.h"
#include "sim/view/window_draw.h"

namespace sim {

namespace {

// The title's board time goes on even when no picture comes; four times a
// second is enough to see it move.
constexpr int64_t kTitleNs = 250000000;
constexpr int64_t kStreamsNs = 1000000000;
// How often the board is looked at: just after the next picture is due, so
// that each is shown about when the board shows it, and often if it is
// late; seldom while none has come for a while (a still picture, a paused
// board, sound only), so that waiting costs nothing. A key or an expose
// wakes the window at once either way. In real time the next picture is
// due a picture's board period after the last one's board time; fast pace
// selects far sooner than a window shows.
constexpr int kMovingTickMs = 10;
constexpr int kLateTickMs = 4;
constexpr int kStillTickMs = 100;
constexpr int64_t kStillAfterNs = 500000000;
// After the select, the picture reaches the window once its access is
// over.
constexpr int64_t kDueMarginNs = 1000000;

// Wall time, for the window's own redraws.
int64_t wall_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool media_name(const std::string& name) {
    for (const char* ext : {".m2v", ".m1v", ".mpg", ".mpeg", ".mp3", ".wav"}) {
        const size_t n = strlen(ext);
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, ext) == 0) return true;
    }
    return false;
}

// The media files the program has open now: its video and audio streams,
// whatever names it was given or defaulted to (the board's own captures in
// `out_dir` aside).
std::string open_streams(const std::string& out_dir) {
    std::string names;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        char link[320], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%s", e->d_name);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (!out_dir.empty() && strncmp(target, out_dir.c_str(), out_dir.size()) == 0) continue;
        const char* slash = strrchr(target, '/');
        const std::string base = slash ? slash + 1 : target;
        if (!media_name(base) || names.find(base) != std::string::npos) continue;
        names += (names.empty() ? "" : ", ") + base;
    }
    closedir(d);
    return names;
}

// The title names the streams, board time and the picture shown. It is
// written at most four times a second, and only when its text changed: a
// window manager redraws its frame for each, and a paused board's title
// stays as it is.
void set_title(live_window& w, const board_face& face, int64_t now) {
    if (now - w.title_wall_ns < kTitleNs) return;
    char text[512];
    snprintf(text, sizeof text, "%s%s%s - board %.3f s, picture %llu%s",
             program_invocation_short_name, w.streams.empty() ? "" : " - ", w.streams.c_str(),
             double(face.board_time(face.ctx)) / 1e9,
             static_cast<unsigned long long>(w.shown.pictures),
             face.paused(face.ctx) ? " (paused)" : "");
    if (w.title == text) return;
    w.title = text;
    w.title_wall_ns = now;
    SDL_SetWindowTitle(w.window, text);
}

void snapshot_now(live_window& w, const board_face& face) {
    board_picture p;
    read_whole_board_picture(face, p);
    const std::string path = face.settings.out + "/" + key_snapshot_name(++w.snapshots);
    if (!face.write_png(path, compose_board_picture(face, p)))
        fprintf(stderr, "virtual board: cannot write %s: %s\n", path.c_str(), strerror(errno));
}

}  // namespace

bool window_open(live_window& w, int width, int height, std::string* why) {
    w.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (!w.window) {
        *why = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (!window_draw_open(w, why)) {
        window_close(w);
        return false;
    }
    // The X server's word on the window's size comes with its events.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(w.window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        w.x_window = wm.info.x11.window;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_GetWindowSize(w.window, &w.real_width, &w.real_height);
    }
    window_draw(w);
    return true;
}

void window_keep_pictures(live_window& w, const board_face& face) {
    w.face = &face;
    w.asked = window_kept_size(w);
    face.keep_pictures(face.ctx, w.asked);
}

void window_close(live_window& w) {
    window_draw_close(w);
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
}

void window_event(live_window& w, const board_face& face, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            face.end_run(face.ctx);
            return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) face.end_run(face.ctx);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                window_draw(w);
            return;
        case SDL_SYSWMEVENT: {
            const XEvent& x = e.syswm.msg->msg.x11.event;
            if (e.syswm.msg->subsystem != SDL_SYSWM_X11 || x.type != ConfigureNotify ||
                x.xconfigure.window != w.x_window)
                return;
            if (x.xconfigure.width == w.real_width && x.xconfigure.height == w.real_height) return;
            w.real_width = x.xconfigure.width;
            w.real_height = x.xconfigure.height;
            window_draw(w);
            return;
        }
        case SDL_KEYDOWN:
            break;
        default:
            return;
    }
    // Keys by their place on the keyboard and by their symbol, so that any
    // layout and any way of sending them works.
    const SDL_Scancode code = e.key.keysym.scancode;
    const SDL_Keycode sym = e.key.keysym.sym;
    if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_Q || sym == SDLK_q) {
        face.end_run(face.ctx);
    } else if (code == SDL_SCANCODE_SPACE || sym == SDLK_SPACE) {
        if (e.key.repeat) return;
        face.set_paused(face.ctx, !face.paused(face.ctx));
    } else if (code == SDL_SCANCODE_S || sym == SDLK_s) {
        snapshot_now(w, face);
    } else if (code == SDL_SCANCODE_F || sym == SDLK_f) {
        if (e.key.repeat) return;
        // Without a window manager the window keeps its size, though SDL
        // takes it as the display's: the picture goes where the X server's
        // size says it is seen.
        w.full_screen = !w.full_screen;
        SDL_SetWindowFullscreen(w.window, w.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_draw(w);
    }
}

int window_update(live_window& w, const board_face& face) {
    const int64_t now = wall_ns();
    if (now - w.streams_wall_ns >= kStreamsNs) {
        if (w.out_dir.empty()) {
            char* real = realpath(face.settings.out.c_str(), nullptr);
            w.out_dir = real ? std::string(real) + "/" : "";
            free(real);
        }
        w.streams = open_streams(w.out_dir);
        w.streams_wall_ns = now;
    }
    // The registers first: the picture is only fetched when there is
    // something new to draw.
    board_picture regs;
    face.read_registers(face.ctx, regs);
    if (regs.pictures != w.shown.pictures) {
        const int64_t gap = now - w.picture_wall_ns;
        w.picture_period_ns = gap < kStillAfterNs ? gap : 0;
        w.picture_wall_ns = now;
        // Known from two pictures in a row not far apart (a pass's first
        // picture comes after the gap between passes).
        const int64_t board_gap = regs.shown_ns - w.shown.shown_ns;
        w.board_period_ns =
            regs.pictures == w.shown.pictures + 1 && board_gap < kStillAfterNs ? board_gap : 0;
    }
    if (!same_registers(regs, w.shown)) {
        read_board_picture(face, w.shown);
        window_draw_changed(w);
    }
    set_title(w, face, now);
    const int64_t since = now - w.picture_wall_ns;
    if (since >= kStillAfterNs || face.paused(face.ctx)) return kStillTickMs;
    if (face.settings.pace != board_pace::realtime || w.board_period_ns <= 0) {
        const int64_t due_ms = (w.picture_period_ns * 7 / 8 - since) / 1000000;
        return int(std::clamp<int64_t>(due_ms, kMovingTickMs, kStillTickMs));
    }
    const int64_t due_ns =
        w.shown.shown_ns + w.board_period_ns + kDueMarginNs - face.board_time(face.ctx);
    // A picture a little late is looked for often; one a period late or
    // more (the program slowed down) less so.
    if (due_ns <= 0) return due_ns > -w.board_period_ns ? kLateTickMs : kMovingTickMs;
    return int(std::min<int64_t>((due_ns + 999999) / 1000000, kStillTickMs));
}

}  // namespace sim
