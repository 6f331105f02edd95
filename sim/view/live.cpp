// SPDX-License-Identifier: GPL-2.0-or-later
// What the settings ask of the live view, and the defaults: in
// pace=realtime the window when a display is there and the sound when a
// sound device is, so that a plain run is seen and heard; in pace=fast
// neither unless asked, so that tests and scripted runs stay quiet.

#include "sim/view/live.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/board/virtual_board.h"
#include "sim/view/live_parts.h"
#include "sim/view/status_line.h"

namespace sim {

struct live_view {
    status_line status;
    live_sdl* sdl = nullptr;
    bool sound = false;
};

namespace {

bool set(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A display SDL could use; SDL_VIDEODRIVER names one itself.
std::string why_no_display() {
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return {};
    return "DISPLAY and WAYLAND_DISPLAY are unset";
}

// Looked for before SDL is asked, since asking without a device fills
// stderr with the sound library's complaints.
std::string why_no_sound_device() {
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return {};
    if (const char* run = getenv("XDG_RUNTIME_DIR")) {
        const std::string dir(run);
        if (exists(dir + "/pulse/native") || exists(dir + "/pipewire-0")) return {};
    }
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    if (cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos &&
        !first.empty())
        return {};
    return "no sound server and no sound card";
}

}  // namespace

bool live_open(virtual_board& b, std::string* error) {
    const board_settings& s = b.settings;
    const bool realtime = s.pace == board_pace::realtime;
    const bool view_auto = s.view == live_choice::automatic && realtime;
    const bool sound_auto = s.sound == live_choice::automatic && realtime;
    live_request req;
    req.width = s.view_width;
    req.height = s.view_height;
    req.view = s.view == live_choice::on;
    req.sound = s.sound == live_choice::on;
    std::string view_why, sound_why;
    if (view_auto) {
        view_why = why_no_display();
        req.view = view_why.empty();
    }
    if (sound_auto) {
        sound_why = why_no_sound_device();
        req.sound = sound_why.empty();
    }

    auto* v = new live_view;
    if (req.view || req.sound) {
        const live_result r = live_sdl_open(b, req);
        v->sdl = r.sdl;
        v->sound = r.sound;
        if (req.view && !r.view) {
            if (!view_auto) {
                *error = "view=window: " + r.view_why;
                live_sdl_free(v->sdl);
                delete v;
                return false;
            }
            view_why = r.view_why;
        }
        if (req.sound && !r.sound) {
            if (!sound_auto) {
                *error = "sound=1: " + r.sound_why;
                live_sdl_free(v->sdl);
                delete v;
                return false;
            }
            sound_why = r.sound_why;
        }
    }
    if (!s.quiet && (!view_why.empty() || !sound_why.empty())) {
        std::string line = "virtual board:";
        if (!view_why.empty()) line += " no live window (" + view_why + ")";
        if (!view_why.empty() && !sound_why.empty()) line += ",";
        if (!sound_why.empty()) line += " no sound (" + sound_why + ")";
        fprintf(stderr, "%s\n", line.c_str());
    }
    b.live = v;
    if (status_line_wanted(b)) status_line_start(v->status, b);
    return true;
}

void live_stop(virtual_board& b) {
    if (!b.live) return;
    status_line_stop(b.live->status);
    live_sdl_stop(b.live->sdl);
}

void live_close(virtual_board& b) {
    if (!b.live) return;
    live_stop(b);
    live_sdl_free(b.live->sdl);
    delete b.live;
    b.live = nullptr;
}

void live_sound(live_view& v, const sample_pair* pairs, size_t n, uint32_t rate) {
    if (v.sound) live_sdl_sound(v.sdl, pairs, n, rate);
}

}  // namespace sim
