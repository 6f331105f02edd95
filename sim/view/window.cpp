// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/window.h"

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/capture/capture_names.h"
#include "sim/capture/mixer_rows.h"

namespace sim {

namespace {

// The title's board time goes on even when no picture comes; four times a
// second is enough to see it move.
constexpr int64_t kTitleNs = 250000000;
constexpr int64_t kStreamsNs = 1000000000;
// How often the board is looked at: often around the moment the next
// picture is due, so that each is shown about when the board shows it;
// seldom while none has come for a while (a still picture, a paused board,
// sound only), so that waiting costs nothing. A key or an expose wakes the window at once either
// way.
constexpr int kMovingTickMs = 10;
constexpr int kStillTickMs = 50;
constexpr int64_t kStillAfterNs = 500000000;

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
    const bool paused = face.paused(face.ctx);
    const int64_t now = wall_ns();
    if (w.shown.pictures == w.title_pictures && paused == w.title_paused &&
        now - w.title_wall_ns < kTitleNs)
        return;
    w.title_pictures = w.shown.pictures;
    w.title_paused = paused;
    w.title_wall_ns = now;
    char text[512];
    snprintf(text, sizeof text, "%s%s%s - board %.3f s, picture %llu%s",
             program_invocation_short_name, w.streams.empty() ? "" : " - ", w.streams.c_str(),
             double(face.board_time(face.ctx)) / 1e9,
             static_cast<unsigned long long>(w.shown.pictures), paused ? " (paused)" : "");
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
    if (!png_write(path, compose_board_picture(p)))
        fprintf(stderr, "virtual board: cannot write %s: %s\n", path.c_str(), strerror(errno));
}

// An OpenGL renderer that Mesa draws on the CPU (llvmpipe under Xvfb, or
// on a PC without a GPU driver) costs a pool of threads on every present;
// SDL's own software renderer scales the window's few pixels for a fraction
// of that. A real GPU keeps its renderer.
bool gl_in_software(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || strncmp(info.name, "opengl", 6) != 0) return false;
    if (!SDL_GL_GetCurrentContext()) return false;
    using gl_get_string = const unsigned char* (*)(unsigned);
    const auto get = reinterpret_cast<gl_get_string>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (strstr(name, soft)) return true;
    return false;
}

// Linux reaches a GPU through a DRM device or NVIDIA's own: without one,
// OpenGL can only be drawn on the CPU, and loading it to learn that costs
// more CPU than a minute of the window's drawing.
bool no_gpu_device() {
    if (access("/dev/nvidiactl", F_OK) == 0) return false;
    DIR* d = opendir("/dev/dri");
    if (!d) return true;
    bool none = true;
    while (dirent* e = readdir(d))
        if (strncmp(e->d_name, "card", 4) == 0 || strncmp(e->d_name, "renderD", 7) == 0)
            none = false;
    closedir(d);
    return none;
}

// The window's pixels straight to the display server, not through a GL
// texture (where the server takes them: X11 does, Wayland does not).
SDL_Renderer* software_renderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* cheapest_renderer(SDL_Window* window) {
    // SDL_RENDER_DRIVER, when set, is the user's choice.
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER)) return SDL_CreateRenderer(window, -1, 0);
    SDL_Renderer* r = no_gpu_device() ? software_renderer(window) : nullptr;
    if (!r) r = SDL_CreateRenderer(window, -1, 0);
    if (r && gl_in_software(r)) {
        SDL_DestroyRenderer(r);
        r = software_renderer(window);
        if (!r) r = SDL_CreateRenderer(window, -1, 0);
    }
    return r;
}

}  // namespace

bool window_open(live_window& w, int width, int height, std::string* why) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    w.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED,
                                SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = cheapest_renderer(w.window);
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
    // The registers first: the pixels are only fetched when there is
    // something new to draw.
    board_picture regs;
    face.read_registers(face.ctx, regs);
    if (regs.pictures != w.shown.pictures) {
        const int64_t gap = now - w.picture_wall_ns;
        w.picture_period_ns = gap < kStillAfterNs ? gap : 0;
        w.picture_wall_ns = now;
    }
    if (!same_registers(regs, w.shown)) {
        w.shown.mix = regs.mix;
        w.shown.fr = regs.fr;
        w.shown.pictures = regs.pictures;
        face.read_pixels(face.ctx, w.shown);
        draw(w);
    }
    set_title(w, face);
    const int64_t since = now - w.picture_wall_ns;
    if (since >= kStillAfterNs) return kStillTickMs;
    // The next picture is due about a picture's period after the last one:
    // the window sleeps until shortly before then, and looks often after.
    const int64_t due_ms = (w.picture_period_ns * 7 / 8 - since) / 1000000;
    return int(std::clamp<int64_t>(due_ms, kMovingTickMs, kStillTickMs));
}

}  // namespace sim
