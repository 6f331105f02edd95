// SPDX-License-Identifier: GPL-2.0-or-later
// The live thread: the only thread that calls SDL. It opens the window and
// the sound device, then handles the window's events, draws the board's
// output when it changes and keeps the sound device at the DAC's rate.

#include <SDL2/SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "sim/view/live_parts.h"
#include "sim/view/sound.h"
#include "sim/view/window.h"
#include "sim/view/x_errors.h"

namespace sim {

struct live_sdl {
    const board_face* face = nullptr;
    live_request req;
    std::thread thread;
    std::atomic<bool> stopping{false};
    // Whether the live thread has let go of the board: at the end of its
    // loop (`returned` then), or on its way into exit() when its display
    // went away.
    std::mutex mu;
    std::condition_variable let_go;
    bool released = false, returned = false;
    bool abandoned = false;  // stopped without the live thread's word
    bool view = false, sound_on = false;
    bool window_lost = false;  // after an X error: the window is no longer drawn
    live_window window;
    sound_out sound;
};

namespace {

constexpr int kTickMs = 10;
// How long the end of a run waits for the live thread to close the window
// and the sound device: beyond it a display server that no longer answers
// is left behind rather than holding the captures' end.
constexpr auto kLetGo = std::chrono::seconds(5);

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

void release(live_sdl& s, bool returned) {
    std::lock_guard lock(s.mu);
    s.released = true;
    s.returned = returned;
    s.let_go.notify_all();
}

// Xlib is about to end the process on this thread. Whoever is ending the
// run already need not wait for this thread, which will not come back.
void display_lost(void* ctx) {
    release(*static_cast<live_sdl*>(ctx), false);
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
        x_errors_install(display_lost, &s);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            r.view_why = std::string("no display: ") + SDL_GetError();
        else
            r.view = window_open(s.window, s.req.width, s.req.height, &r.view_why);
        // The program rewrites a frame buffer once it has selected the other
        // (and at a pass's start the one shown): the window's pictures are
        // kept at the selects from the first on.
        if (r.view) window_keep_pictures(s.window, *s.face);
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

// After an X error the window is not to be trusted (it may be gone): the
// run ends as the window's close ends it, and the sound plays on until then.
void window_check(live_sdl& s) {
    std::string what;
    if (!x_error_seen(&what)) return;
    s.window_lost = true;
    if (!s.face->settings.quiet)
        fprintf(stderr, "virtual board: the live window ends on an X error: %s\n", what.c_str());
    s.face->end_run(s.face->ctx);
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
        release(*s, true);
        return;
    }
    int wait_ms = kTickMs;
    while (!s->stopping.load()) {
        if (s->view && !s->window_lost) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, wait_ms)) {
                window_event(s->window, *s->face, e);
                while (SDL_PollEvent(&e)) window_event(s->window, *s->face, e);
            }
            wait_ms = window_update(s->window, *s->face);
            window_check(*s);
        } else {
            SDL_Delay(kTickMs);
        }
        if (s->sound_on) sound_follow(s->sound);
    }
    // Errors from here on are those of closing a window that may be gone.
    window_close(s->window);
    sound_close(s->sound);
    SDL_Quit();
    release(*s, true);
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
    if (on_live_thread(s)) {
        s->thread.detach();
        return;
    }
    std::unique_lock lock(s->mu);
    s->let_go.wait_for(lock, kLetGo, [s] { return s->released; });
    if (s->returned) {
        lock.unlock();
        s->thread.join();
        return;
    }
    // In exit() on its own (its display went away), or stuck in a call to
    // a display server that does not answer: it is left as it is.
    s->abandoned = true;
    if (!s->released && !s->face->settings.quiet)
        fprintf(stderr, "virtual board: the live window did not close; the run ends without it\n");
    s->thread.detach();
}

void live_sdl_free(live_sdl* s) {
    // The live thread is inside exit() and still uses its state.
    const bool keep = on_live_thread(s);
    live_sdl_stop(s);
    if (!keep && !s->abandoned) delete s;
}

void live_sdl_sound(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate) {
    sound_push(s->sound, pairs, n, rate);
}

}  // namespace sim
