// SPDX-License-Identifier: GPL-2.0-or-later
// The live thread: the only thread that calls SDL. It opens the window and
// the sound device, then handles the window's events, draws the board's
// output when it changes and keeps the sound device at the DAC's rate.

#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "sim/view/live_parts.h"
#include "sim/view/sound.h"
#include "sim/view/window.h"

namespace sim {

struct live_sdl {
    const board_face* face = nullptr;
    live_request req;
    std::thread thread;
    std::atomic<bool> stopping{false};
    bool view = false, sound_on = false;
    live_window window;
    sound_out sound;
};

namespace {

constexpr int kTickMs = 10;

bool set(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}

// SDL's own lines (the disk sound driver's warnings, for one) are left out:
// what went wrong reaches the board's line through SDL_GetError. They are
// shown when SDL_LOGGING asks for them, as later SDL versions do.
void quiet_log(void*, int, SDL_LogPriority, const char*) {}

// A window where a person can see it, on the displays the environment
// names: not SDL's last resort, an offscreen one, and not a display server
// that is not there, which has its library print its own complaint.
std::string display_drivers() {
    std::string drivers;
    if (set("DISPLAY")) drivers = "x11";
    if (set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

live_result start(live_sdl& s) {
    live_result r;
    r.sdl = &s;
    // The board handles SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!set("SDL_LOGGING")) SDL_LogSetOutputFunction(quiet_log, nullptr);
    const std::string drivers = set("SDL_VIDEODRIVER") ? "" : display_drivers();
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (s.req.view && !set("SDL_VIDEODRIVER") && drivers.empty()) {
        r.view_why = "no display: DISPLAY and WAYLAND_DISPLAY are unset";
    } else if (s.req.view) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            r.view_why = std::string("no display: ") + SDL_GetError();
        else
            r.view = window_open(s.window, s.req.width, s.req.height, &r.view_why);
        // The program rewrites a frame buffer once it has selected the other
        // (and at a pass's start the one shown): the window's pictures are
        // kept at the selects from the first on.
        if (r.view) s.face->keep_pictures(s.face->ctx);
    }
    if (s.req.sound) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            r.sound_why = std::string("no sound: ") + SDL_GetError();
        } else {
            // Opened at the rate the codec has now; the DAC's first pairs
            // tell the rate it plays at.
            r.sound = sound_open(s.sound, s.face->codec_hz(s.face->ctx), &r.sound_why);
        }
    }
    s.view = r.view;
    s.sound_on = r.sound;
    return r;
}

void run(live_sdl* s, std::promise<live_result>* started) {
    pthread_setname_np(pthread_self(), "board-view");
    // A display that goes away must end the run through Xlib's error exit,
    // which finishes the captures, not through SIGPIPE on a write to its
    // socket, which ends the process at once. Blocked on this thread (and
    // the threads SDL starts from it) only: the program's own threads keep
    // the disposition they have.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const live_result r = start(*s);
    started->set_value(r);
    if (!r.view && !r.sound) {
        SDL_Quit();
        return;
    }
    while (!s->stopping.load()) {
        if (s->view) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, kTickMs)) {
                window_event(s->window, *s->face, e);
                while (SDL_PollEvent(&e)) window_event(s->window, *s->face, e);
            }
            window_update(s->window, *s->face);
        } else {
            SDL_Delay(kTickMs);
        }
        if (s->sound_on) sound_follow(s->sound);
    }
    window_close(s->window);
    sound_close(s->sound);
    SDL_Quit();
}

}  // namespace

live_result live_sdl_open(const board_face& face, const live_request& req) {
    auto* s = new live_sdl;
    s->face = &face;
    s->req = req;
    std::promise<live_result> started;
    std::future<live_result> result = started.get_future();
    s->thread = std::thread(run, s, &started);
    live_result r = result.get();
    if (!r.view && !r.sound) {
        s->thread.join();
        delete s;
        r.sdl = nullptr;
    }
    return r;
}

namespace {

// Xlib ends the process from the live thread when the display goes away:
// the run's end then comes on that thread, which cannot wait for itself.
bool on_live_thread(const live_sdl* s) {
    return s && s->thread.get_id() == std::this_thread::get_id();
}

}  // namespace

void live_sdl_stop(live_sdl* s) {
    if (!s || !s->thread.joinable()) return;
    s->stopping.store(true);
    if (on_live_thread(s))
        s->thread.detach();
    else
        s->thread.join();
}

void live_sdl_free(live_sdl* s) {
    // The live thread is inside exit() and still uses its state.
    const bool keep = on_live_thread(s);
    live_sdl_stop(s);
    if (!keep) delete s;
}

void live_sdl_sound(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate) {
    sound_push(s->sound, pairs, n, rate);
}

}  // namespace sim
