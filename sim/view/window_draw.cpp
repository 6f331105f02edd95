// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/window_draw.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/capture/mixer_rows.h"

namespace sim {

namespace {

// An OpenGL renderer that Mesa draws on the CPU.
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

// The window's own pixels, sent straight to the display server (X11 takes
// them; where a server does not, SDL goes through a texture itself).
bool window_pixels(live_window& w) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(w.window) != nullptr;
}

// Where the output picture lies in the pixels drawn: as large as what the
// window shows allows, its aspect kept, with bars beside or above it.
struct placement {
    double scale = 1;
    int x = 0, y = 0;
};

placement place(const live_window& w, int out_w, int out_h) {
    int shown_w = out_w, shown_h = out_h;
    if (w.real_width > 0) {
        shown_w = std::min(out_w, w.real_width);
        shown_h = std::min(out_h, w.real_height);
    }
    // Pixels beyond the window's real size are cut off at its right and
    // bottom when the window's pixels are written, at its right and top
    // when OpenGL draws (its rows start at the bottom).
    const int top = w.renderer ? out_h - shown_h : 0;
    placement p;
    p.scale = std::min(double(shown_w) / MIX_OUT_WIDTH, double(shown_h) / MIX_OUT_HEIGHT);
    p.x = int(std::lround((shown_w - MIX_OUT_WIDTH * p.scale) / 2));
    p.y = top + int(std::lround((shown_h - MIX_OUT_HEIGHT * p.scale) / 2));
    return p;
}

// A rectangle of the output picture in the pixels drawn; at least one pixel
// wide and high, so that thin lines stay.
SDL_Rect scaled(const placement& p, int x, int y, int width, int height) {
    const int x0 = p.x + int(std::lround(x * p.scale)), y0 = p.y + int(std::lround(y * p.scale));
    const int x1 = p.x + int(std::lround((x + width) * p.scale));
    const int y1 = p.y + int(std::lround((y + height) * p.scale));
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

void placeholder_sides(const placement& p, int x, int y, SDL_Rect sides[4]) {
    const int pw = MIX_PLACEHOLDER_WIDTH, ph = MIX_PLACEHOLDER_HEIGHT, o = PLACEHOLDER_OUTLINE;
    sides[0] = scaled(p, x, y, pw, o);
    sides[1] = scaled(p, x, y + ph - o, pw, o);
    sides[2] = scaled(p, x, y, o, ph);
    sides[3] = scaled(p, x + pw - o, y, o, ph);
}

// ---- through the renderer ----

void draw_layer(live_window& w, const SDL_Rect& to) {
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
    SDL_UpdateTexture(w.layer, nullptr, p.pixels->data(), p.width * 4);
    SDL_RenderCopy(w.renderer, w.layer, nullptr, &to);
}

void draw_rendered(live_window& w) {
    SDL_Renderer* r = w.renderer;
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(r, &out_w, &out_h);
    const placement at = place(w, out_w, out_h);
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_Rect output = scaled(at, 0, 0, MIX_OUT_WIDTH, MIX_OUT_HEIGHT);
    SDL_RenderSetClipRect(r, &output);
    const mixer& m = w.shown.mix;
    if (mixer_running(m)) {
        if (mixer_layer_enabled(m, 1)) {
            SDL_Rect sides[4];
            placeholder_sides(at, mixer_layer_x(m, 1), mixer_layer_y(m, 1), sides);
            SDL_SetRenderDrawColor(r, PLACEHOLDER_RGB[0], PLACEHOLDER_RGB[1], PLACEHOLDER_RGB[2],
                                   255);
            SDL_RenderFillRects(r, sides, 4);
        }
        if (mixer_layer_enabled(m, 2) && w.shown.width > 0)
            draw_layer(w, scaled(at, mixer_layer_x(m, 2), mixer_layer_y(m, 2), w.shown.width,
                                 w.shown.height));
    }
    SDL_RenderPresent(r);
}

// ---- into the window's own pixels ----

// Layer 2's frame, kept halved by the board, into `to` (the window's
// default 960x540 shows the 1920x1080 output so): only the rows and
// columns of `seen`, inside `to`.
void copy_halved_layer(const board_picture& p, SDL_Surface* dst, const SDL_Rect& to,
                       const SDL_Rect& seen) {
    const size_t stride = size_t(p.width / 2) * 4;
    for (int y = seen.y; y < seen.y + seen.h; ++y)
        memcpy(static_cast<uint8_t*>(dst->pixels) + ptrdiff_t(y) * dst->pitch + seen.x * 4,
               p.pixels->data() + size_t(y - to.y) * stride + size_t(seen.x - to.x) * 4,
               size_t(seen.w) * 4);
}

// Layer 2's frame scaled into `to`, of it only what falls inside `clip`:
// SDL's linear stretch takes rectangles inside both pictures only.
void stretch_layer(const board_picture& p, SDL_Surface* dst, const SDL_Rect& to,
                   const SDL_Rect& clip) {
    SDL_Rect seen;
    if (!SDL_IntersectRect(&to, &clip, &seen)) return;
    if (p.halved) {
        // Kept so for the size the layer is drawn at (window_kept_size).
        if (dst->format->format != SDL_PIXELFORMAT_RGB888 || to.w != p.width / 2 ||
            to.h != p.height / 2)
            return;
        if (SDL_MUSTLOCK(dst) && SDL_LockSurface(dst) != 0) return;
        copy_halved_layer(p, dst, to, seen);
        if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
        return;
    }
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(p.pixels->data()), p.width,
                                           p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!src) return;
    const double sx = double(p.width) / to.w, sy = double(p.height) / to.h;
    SDL_Rect from{int(std::lround((seen.x - to.x) * sx)), int(std::lround((seen.y - to.y) * sy)),
                  int(std::lround(seen.w * sx)), int(std::lround(seen.h * sy))};
    from.w = std::clamp(from.w, 1, p.width - from.x);
    from.h = std::clamp(from.h, 1, p.height - from.y);
    // A window in another pixel format is converted as it is scaled.
    if (dst->format->format != SDL_PIXELFORMAT_RGB888 ||
        SDL_SoftStretchLinear(src, &from, dst, &seen) != 0)
        SDL_BlitScaled(src, &from, dst, &seen);
    SDL_FreeSurface(src);
}

// Where each part of the output goes in the window's pixels.
window_scene scene_of(const live_window& w, SDL_Surface* s) {
    window_scene sc;
    sc.surface = s;
    sc.width = s->w;
    sc.height = s->h;
    const placement at = place(w, s->w, s->h);
    sc.output = scaled(at, 0, 0, MIX_OUT_WIDTH, MIX_OUT_HEIGHT);
    const SDL_Rect whole{0, 0, s->w, s->h};
    SDL_IntersectRect(&sc.output, &whole, &sc.output);
    const mixer& m = w.shown.mix;
    sc.running = mixer_running(m);
    sc.layer1 = sc.running && mixer_layer_enabled(m, 1);
    if (sc.layer1) placeholder_sides(at, mixer_layer_x(m, 1), mixer_layer_y(m, 1), sc.sides);
    sc.layer2 = sc.running && mixer_layer_enabled(m, 2) && w.shown.width > 0;
    if (sc.layer2)
        sc.layer =
            scaled(at, mixer_layer_x(m, 2), mixer_layer_y(m, 2), w.shown.width, w.shown.height);
    sc.valid = true;
    return sc;
}

bool same_rect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Whether the two scenes differ in layer 2 only (where it is, what it shows).
bool only_layer2_moved(const window_scene& a, const window_scene& b) {
    if (!a.valid || !b.valid || a.surface != b.surface || a.width != b.width ||
        a.height != b.height || !same_rect(a.output, b.output) || a.running != b.running ||
        a.layer1 != b.layer1 || !a.layer2 || !b.layer2)
        return false;
    for (int i = 0; i < 4 && a.layer1; ++i)
        if (!same_rect(a.sides[i], b.sides[i])) return false;
    return true;
}

// The scene's pixels inside `area` (the whole window when null): black,
// layer 1's outline, layer 2's frame over them. Layer 2 is opaque, so only
// what lies around it is filled.
void draw_area(live_window& w, SDL_Surface* s, const window_scene& sc, const SDL_Rect* area) {
    SDL_Rect clip = sc.output;
    if (area && !SDL_IntersectRect(area, &sc.output, &clip)) return;
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    if (!area) {
        SDL_SetClipRect(s, nullptr);
        SDL_FillRect(s, nullptr, black);
    }
    SDL_SetClipRect(s, &clip);
    SDL_Rect covered{};
    if (!sc.layer2 || !SDL_IntersectRect(&sc.layer, &clip, &covered)) {
        if (area) SDL_FillRect(s, nullptr, black);
    } else if (area) {
        // The strips of the area above, below, left and right of layer 2.
        const SDL_Rect strips[4] = {
            {clip.x, clip.y, clip.w, covered.y - clip.y},
            {clip.x, covered.y + covered.h, clip.w, clip.y + clip.h - covered.y - covered.h},
            {clip.x, covered.y, covered.x - clip.x, covered.h},
            {covered.x + covered.w, covered.y, clip.x + clip.w - covered.x - covered.w, covered.h}};
        for (const SDL_Rect& r : strips)
            if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, black);
    }
    if (sc.layer1)
        SDL_FillRects(
            s, sc.sides, 4,
            SDL_MapRGB(s->format, PLACEHOLDER_RGB[0], PLACEHOLDER_RGB[1], PLACEHOLDER_RGB[2]));
    if (sc.layer2) stretch_layer(w.shown, s, sc.layer, clip);
}

// `only_changed`: when layer 2 alone moved or changed since the last
// picture, only where it was and where it is now is drawn and sent.
void draw_pixels(live_window& w, bool only_changed) {
    SDL_Surface* s = SDL_GetWindowSurface(w.window);
    if (!s) return;
    const window_scene sc = scene_of(w, s);
    const window_scene before = w.drawn;
    w.drawn = sc;
    if (!only_changed || !only_layer2_moved(before, sc)) {
        draw_area(w, s, sc, nullptr);
        SDL_UpdateWindowSurface(w.window);
        return;
    }
    SDL_Rect dirty[2] = {sc.layer, before.layer};
    int n = 2;
    if (SDL_HasIntersection(&dirty[0], &dirty[1])) {
        SDL_UnionRect(&dirty[0], &dirty[1], &dirty[0]);
        n = 1;
    }
    for (int i = 0; i < n; ++i) {
        SDL_IntersectRect(&dirty[i], &sc.output, &dirty[i]);
        draw_area(w, s, sc, &dirty[i]);
    }
    SDL_UpdateWindowSurfaceRects(w.window, dirty, n);
}

}  // namespace

bool window_draw_open(live_window& w, std::string* why) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // SDL_RENDER_DRIVER, when set, is the user's choice.
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!chosen && no_gpu_device() && window_pixels(w)) return true;
    w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer && !chosen && gl_in_software(w.renderer)) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
        if (window_pixels(w)) return true;
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    }
    if (!w.renderer) *why = std::string("cannot open a window: ") + SDL_GetError();
    return w.renderer != nullptr;
}

void window_draw_close(live_window& w) {
    if (w.layer) SDL_DestroyTexture(w.layer);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    w.layer = nullptr;
    w.renderer = nullptr;
}

kept_size window_kept_size(live_window& w) {
    if (w.renderer) return kept_size::whole;
    SDL_Surface* s = SDL_GetWindowSurface(w.window);
    if (!s || s->format->format != SDL_PIXELFORMAT_RGB888) return kept_size::whole;
    const bool odd = w.shown.width % 2 != 0 || w.shown.height % 2 != 0;
    return place(w, s->w, s->h).scale == 0.5 && !odd ? kept_size::halved : kept_size::whole;
}

namespace {

// A window that now draws at another size has the board keep its pictures
// in that one, and takes the picture shown again in it.
void keep_size_drawn(live_window& w) {
    if (!w.face) return;
    const kept_size size = window_kept_size(w);
    if (size == w.asked) return;
    w.asked = size;
    w.face->keep_pictures(w.face->ctx, size);
    read_board_picture(*w.face, w.shown);
}

}  // namespace

void window_draw(live_window& w) {
    keep_size_drawn(w);
    if (w.renderer)
        draw_rendered(w);
    else
        draw_pixels(w, false);
}

void window_draw_changed(live_window& w) {
    keep_size_drawn(w);
    if (w.renderer)
        draw_rendered(w);
    else
        draw_pixels(w, true);
}

}  // namespace sim
