// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/window.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/capture/capture_names.h"

namespace sim {

namespace {

// The title's board time goes on even when no picture comes.
constexpr int64_t kRedrawNs = 250000000;
constexpr int64_t kStreamsNs = 1000000000;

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

void set_title(live_window& w, const board_face& face) {
    char text[512];
    snprintf(text, sizeof text, "%s%s%s - board %.3f s, picture %llu%s",
             program_invocation_short_name, w.streams.empty() ? "" : " - ", w.streams.c_str(),
             double(face.board_time(face.ctx)) / 1e9,
             static_cast<unsigned long long>(w.shown.pictures),
             face.paused(face.ctx) ? " (paused)" : "");
    if (w.title != text) {
        w.title = text;
        SDL_SetWindowTitle(w.window, text);
    }
}

void draw_placeholder(SDL_Renderer* r, int x, int y) {
    const int pw = MIX_PLACEHOLDER_WIDTH, ph = MIX_PLACEHOLDER_HEIGHT;
    const SDL_Rect sides[4] = {{x, y, pw, PLACEHOLDER_OUTLINE},
                               {x, y + ph - PLACEHOLDER_OUTLINE, pw, PLACEHOLDER_OUTLINE},
                               {x, y, PLACEHOLDER_OUTLINE, ph},
                               {x + pw - PLACEHOLDER_OUTLINE, y, PLACEHOLDER_OUTLINE, ph}};
    SDL_SetRenderDrawColor(r, PLACEHOLDER_RGB[0], PLACEHOLDER_RGB[1], PLACEHOLDER_RGB[2], 255);
    SDL_RenderFillRects(r, sides, 4);
}

void draw_layer(live_window& w, int x, int y) {
    const board_picture& p = w.shown;
    if (!w.layer || w.layer_width != p.width || w.layer_height != p.height) {
        if (w.layer) SDL_DestroyTexture(w.layer);
        // BGR0 in memory is SDL's XRGB8888 (RGB888) on a little-endian word.
        w.layer = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    p.width, p.height);
        w.layer_width = p.width;
        w.layer_height = p.height;
    }
    if (!w.layer) return;
    SDL_UpdateTexture(w.layer, nullptr, p.pixels.data(), p.width * 4);
    const SDL_Rect to{x, y, p.width, p.height};
    SDL_RenderCopy(w.renderer, w.layer, nullptr, &to);
}

void draw(live_window& w) {
    SDL_Renderer* r = w.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect output{0, 0, MIX_OUT_WIDTH, MIX_OUT_HEIGHT};
    SDL_RenderSetClipRect(r, &output);
    const mixer& m = w.shown.mix;
    if (mixer_running(m)) {
        if (mixer_layer_enabled(m, 1))
            draw_placeholder(r, mixer_layer_x(m, 1), mixer_layer_y(m, 1));
        if (mixer_layer_enabled(m, 2) && w.shown.width > 0)
            draw_layer(w, mixer_layer_x(m, 2), mixer_layer_y(m, 2));
    }
    SDL_RenderPresent(r);
}

void snapshot_now(live_window& w, const board_face& face) {
    board_picture p;
    read_board_picture(face, p);
    const std::string path = face.settings.out + "/" + key_snapshot_name(++w.snapshots);
    if (!face.write_png(path, compose_board_picture(face, p)))
        fprintf(stderr, "virtual board: cannot write %s: %s\n", path.c_str(), strerror(errno));
}

}  // namespace

bool window_open(live_window& w, int width, int height, std::string* why) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    w.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (!w.renderer) {
        *why = std::string("cannot open a window: ") + SDL_GetError();
        window_close(w);
        return false;
    }
    // The whole output picture, scaled with its aspect kept (bars beside or
    // above it when the window's shape differs).
    SDL_RenderSetLogicalSize(w.renderer, MIX_OUT_WIDTH, MIX_OUT_HEIGHT);
    draw(w);
    return true;
}

void window_close(live_window& w) {
    if (w.layer) SDL_DestroyTexture(w.layer);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w.layer = nullptr;
    w.renderer = nullptr;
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
                draw(w);
            return;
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
        set_title(w, face);
    } else if (code == SDL_SCANCODE_S || sym == SDLK_s) {
        snapshot_now(w, face);
    } else if (code == SDL_SCANCODE_F || sym == SDLK_f) {
        w.full_screen = !w.full_screen;
        SDL_SetWindowFullscreen(w.window, w.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

void window_update(live_window& w, const board_face& face) {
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
    if (!same_registers(regs, w.shown) || now - w.drawn_wall_ns >= kRedrawNs) {
        read_board_picture(face, w.shown);
        draw(w);
        w.drawn_wall_ns = now;
    }
    set_title(w, face);
}

}  // namespace sim
