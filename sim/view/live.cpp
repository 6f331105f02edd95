// SPDX-License-Identifier: GPL-2.0-or-later
// What the settings ask of the view, and the defaults: in pace=realtime the
// window when a display is there and the sound when a sound device is, so
// that a plain run is seen and heard; in pace=fast neither unless asked, so
// that tests and scripted runs stay quiet. The status line is the board's
// own; the window and the sound are the live module's, the recording the
// recording module's.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/view/board_face.h"
#include "sim/view/live_module.h"
#include "sim/view/status_line.h"

namespace sim {

struct live_view {
    const board_face* face = nullptr;
    status_line status;
    const live_module_ops* ops = nullptr;  // once the window or the sound runs
    live_sdl* sdl = nullptr;
    bool sound = false;
    const record_module_ops* rec_ops = nullptr;  // once a recording runs
    recorder* record = nullptr;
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

// The board's events, for the recording and the sound device.
void on_dac_play(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate, int64_t first_ns) {
    auto& v = *static_cast<live_view*>(ctx);
    if (v.record) v.rec_ops->rec_sound(*v.record, pairs, n, rate, first_ns);
    if (v.sound) v.ops->sdl_sound(v.sdl, pairs, n, rate);
}

void on_dac_silence(void* ctx, uint64_t n, uint32_t rate, int64_t first_ns) {
    auto& v = *static_cast<live_view*>(ctx);
    if (v.record) v.rec_ops->rec_silence(*v.record, n, rate, first_ns);
}

void on_picture(void* ctx, const mixer& m, const frame_view& layer2, int64_t t_ns) {
    auto& v = *static_cast<live_view*>(ctx);
    if (v.record) v.rec_ops->rec_picture(*v.record, m, layer2, t_ns);
}

bool open_recording(live_view& v, std::string* error) {
    std::string why;
    v.rec_ops = record_module_load(&why);
    if (!v.rec_ops) {
        *error = "record=: " + why;
        return false;
    }
    v.record = v.rec_ops->rec_open(*v.face, error);
    return v.record != nullptr;
}

live_result open_live(live_view& v, const live_request& req) {
    std::string why;
    if (!v.ops) v.ops = live_module_load(&why);
    if (v.ops) return v.ops->sdl_open(*v.face, req);
    live_result none;
    none.view_why = none.sound_why = why;
    return none;
}

// False and `error` set when a part asked for cannot be had.
bool open_parts(live_view& v, std::string* error) {
    const view_settings& s = v.face->settings;
    if (!s.record.empty() && !open_recording(v, error)) return false;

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
    if (req.view || req.sound) {
        const live_result r = open_live(v, req);
        v.sdl = r.sdl;
        v.sound = r.sound;
        if (req.view && !r.view) {
            if (!view_auto) {
                *error = "view=window: " + r.view_why;
                return false;
            }
            view_why = r.view_why;
        }
        if (req.sound && !r.sound) {
            if (!sound_auto) {
                *error = "sound=1: " + r.sound_why;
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
    return true;
}

}  // namespace

live_view* view_open(const board_face& face, view_events& events, std::string* error) {
    auto* v = new live_view;
    v->face = &face;
    if (!open_parts(*v, error)) {
        view_close(v);
        return nullptr;
    }
    events = {};
    events.ctx = v;
    if (v->record || v->sound) events.dac_play = on_dac_play;
    if (v->record) {
        events.dac_silence = on_dac_silence;
        events.picture = on_picture;
    }
    if (status_line_wanted(face.settings)) status_line_start(v->status, face);
    return v;
}

void view_stop(live_view* v) {
    if (!v) return;
    status_line_stop(v->status);
    if (v->sdl) v->ops->sdl_stop(v->sdl);
}

void view_finish(live_view* v) {
    if (!v || !v->record) return;
    // A recording that could not be written has said so already, through
    // the face.
    std::string ignored;
    v->rec_ops->rec_close(v->record, &ignored);
    v->record = nullptr;
}

void view_close(live_view* v) {
    if (!v) return;
    view_stop(v);
    view_finish(v);
    if (v->sdl) v->ops->sdl_free(v->sdl);
    delete v;
}

}  // namespace sim
