// SPDX-License-Identifier: GPL-2.0-or-later
// The board's side of the control socket: a run-until's point, a stop, the
// faults that can come and go while the program runs, and the settings as
// in effect. The socket's server (sim/control/) knows the board only
// through these and the view's face.

#include <cstdio>
#include <mutex>

#include "sim/board/audio_policy.h"
#include "sim/board/board_parts.h"
#include "sim/board/settings_table.h"
#include "sim/control/control_server.h"

namespace sim {

namespace {

virtual_board& board_of(void* ctx) {
    return *static_cast<virtual_board*>(ctx);
}

// In real time the watcher may be in a long wait: it looks for the point
// as often as in fast pace from now on.
void until_armed(virtual_board& b) {
    sem_post(&b.wake);
}

// Board time where a fault set now takes effect: the point the threads
// are held at, or the latest any thread has reached.
int64_t fault_time(virtual_board& b) {
    const int64_t held = b.until.held_ns.load();
    return held != INT64_MIN ? held : clock_latest(b.clock);
}

struct run_time_fault {
    std::string_view name;  // as fault= names it
    bool (*is_on)(virtual_board& b);
    void (*set)(virtual_board& b, bool on);
};

// The faults that make sense once the program runs; the others (open,
// mmap, axi-mmap, thread) are over by then. Each one acts as fault= would
// from the moment it is set: i2c-nack from the next byte on the bus.
constexpr std::array kRunTimeFaults{
    run_time_fault{"i2c-nack",
                   [](virtual_board& b) {
                       std::lock_guard lock(b.audio_mu);
                       return b.audio.bus.nack_from != 0;
                   },
                   [](virtual_board& b, bool on) {
                       std::lock_guard lock(b.audio_mu);
                       i2c_bus& bus = b.audio.bus;
                       if (on == (bus.nack_from != 0)) return;
                       bus.nack_from = on ? bus.bytes_written + 1 : 0;
                   }},
    run_time_fault{"i2c-busy",
                   [](virtual_board& b) {
                       std::lock_guard lock(b.audio_mu);
                       return b.audio.i2c.stuck_busy;
                   },
                   [](virtual_board& b, bool on) {
                       std::lock_guard lock(b.audio_mu);
                       b.audio.i2c.stuck_busy = on;
                   }},
    run_time_fault{"fifo-full",
                   [](virtual_board& b) {
                       std::lock_guard lock(b.audio_mu);
                       return b.audio.fifo.never_drains;
                   },
                   [](virtual_board& b, bool on) {
                       const int64_t now = fault_time(b);
                       std::lock_guard lock(b.audio_mu);
                       fifo_set_never_drains(b.audio.fifo, now, on, b.effects);
                       audio_fifo_moved(b.audio);
                   }},
    run_time_fault{"munmap",
                   [](virtual_board& b) {
                       std::lock_guard lock(b.memdev_mu);
                       return b.memdev.faults.munmap;
                   },
                   [](virtual_board& b, bool on) {
                       std::lock_guard lock(b.memdev_mu);
                       b.memdev.faults.munmap = on;
                   }},
};

std::string seconds(int64_t ns) {
    char text[32];
    snprintf(text, sizeof text, "%.6f s", double(ns) / 1e9);
    return text;
}

// Board time `text` in seconds (DIGITS or DIGITS.DIGITS), above 0; 0 when
// it is none.
int64_t board_seconds(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view part = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    auto digits = [](std::string_view d) {
        return d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || whole.size() > 7 || part.size() > 9 || !digits(whole) || !digits(part) ||
        (dot != std::string_view::npos && part.empty()))
        return 0;
    int64_t ns = std::stoll(std::string(whole)) * 1000000000;
    int64_t scale = 100000000;
    for (char c : part) {
        ns += (c - '0') * scale;
        scale /= 10;
    }
    return ns;
}

// NAME, or NAME@SECONDS for when board time gets there: in fast pace every
// thread is held there for a moment, as at a run-until's point, so that
// the fault comes at the same place in every run.
std::string fault(void* ctx, std::string_view name, bool set) {
    virtual_board& b = board_of(ctx);
    const size_t at_sign = name.find('@');
    const std::string_view base = name.substr(0, at_sign);
    for (size_t row = 0; row < kRunTimeFaults.size(); ++row) {
        if (kRunTimeFaults[row].name != base) continue;
        if (at_sign == std::string_view::npos) {
            kRunTimeFaults[row].set(b, set);
            return "";
        }
        const int64_t at = board_seconds(name.substr(at_sign + 1));
        if (at == 0) {
            std::string why(name);
            why += ": NAME@SECONDS, above 0";
            return why;
        }
        board_clock& c = b.clock;
        std::lock_guard lock(b.until.mu);
        if (b.until.picture.load() != 0 || b.until.time_ns.load() != 0)
            return "a run-until or a timed fault is under way";
        const int64_t now = clock_latest(c);
        if (now >= at) return "board time is at " + seconds(now) + " already";
        if (c.stop_ns != 0 && at >= c.stop_ns)
            return "the run stops at " + seconds(c.stop_ns) + ", before that";
        b.until.fault_row = int(row);
        b.until.fault_on = set;
        b.until.time_ns.store(at);
        if (c.pace == board_pace::fast) clock_set_until(c, at);
        until_armed(b);
        return "";
    }
    std::string names;
    for (const run_time_fault& f : kRunTimeFaults)
        names += (names.empty() ? "" : ", ") + std::string(f.name);
    return "no run-time fault '" + std::string(base) + "' (" + names + ")";
}

std::vector<std::string> faults_on(void* ctx) {
    virtual_board& b = board_of(ctx);
    std::vector<std::string> on;
    for (const run_time_fault& f : kRunTimeFaults)
        if (f.is_on(b)) on.emplace_back(f.name);
    return on;
}

uint64_t picture_count(virtual_board& b) {
    std::lock_guard lock(b.video_mu);
    return b.video.pictures;
}

std::string run_until(void* ctx, int64_t time_ns, uint64_t picture) {
    virtual_board& b = board_of(ctx);
    board_clock& c = b.clock;
    std::lock_guard lock(b.until.mu);
    if (b.until.picture.load() != 0 || b.until.time_ns.load() != 0)
        return "a run-until or a timed fault is under way";
    if (picture != 0) {
        if (c.pace == board_pace::fast) clock_set_until(c, INT64_MAX);
        // Claimed back unless the frame select has taken it meanwhile.
        b.until.picture.store(picture);
        const uint64_t shown = picture_count(b);
        uint64_t want = picture;
        if (shown >= picture && b.until.picture.compare_exchange_strong(want, 0))
            return "picture " + std::to_string(picture) + " was shown already (" +
                   std::to_string(shown) + " shown)";
    } else {
        const int64_t now = clock_latest(c);
        if (now >= time_ns) return "board time is at " + seconds(now) + " already";
        if (c.stop_ns != 0 && time_ns >= c.stop_ns)
            return "the run stops at " + seconds(c.stop_ns) + ", before that";
        b.until.time_ns.store(time_ns);
        if (c.pace == board_pace::fast) clock_set_until(c, time_ns);
        until_armed(b);
    }
    b.until.held_ns.store(INT64_MIN);
    clock_set_paused(c, false);
    return "";
}

void release_until(void* ctx) {
    virtual_board& b = board_of(ctx);
    std::lock_guard lock(b.until.mu);
    if (b.until.held_ns.exchange(INT64_MIN) != INT64_MIN && b.until.time_ns.load() == 0)
        clock_set_until(b.clock, INT64_MAX);
}

// There: board time paused, and the client told.
void reached(virtual_board& b, int64_t t_ns, uint64_t pictures) {
    clock_set_paused(b.clock, true);
    if (b.controls.reached) b.controls.reached(b.controls.server, {t_ns, pictures});
}

void stop(void* ctx) {
    virtual_board& b = board_of(ctx);
    b.control_stopped.store(true);
    sem_post(&b.wake);
}

uint64_t capture_error_count(void* ctx) {
    capture_error_log& e = board_of(ctx).capture_errors;
    std::lock_guard lock(e.mu);
    return e.list.size();
}

std::string choice(live_choice c, const std::string& on) {
    return c == live_choice::on ? on : c == live_choice::off ? "none" : "auto";
}

std::string faults_given(const board_faults& f) {
    std::string s;
    for (const board_fault& row : board_fault_table()) {
        const uint64_t n = row.given(f);
        if (n == 0) continue;
        std::string name(row.help.item);
        if (name.ends_with("@N")) name.replace(name.size() - 1, 1, std::to_string(n));
        s += (s.empty() ? "" : "+") + name;
    }
    return s;
}

std::string number(double v) {
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> settings_in_effect(const board_settings& s) {
    const std::string size = std::to_string(s.view_width) + "x" + std::to_string(s.view_height);
    const std::string sound = s.sound == live_choice::on    ? "1"
                              : s.sound == live_choice::off ? "0"
                                                            : "auto";
    return {
        {"out", s.out},
        {"pace", s.pace == board_pace::fast ? "fast" : "realtime"},
        {"stop", s.stop_s > 0 ? number(s.stop_s) : ""},
        {"snap", std::to_string(s.snap)},
        {"snap_keep", std::to_string(s.snap_keep)},
        {"frames", s.frames ? "1" : "0"},
        {"trace", s.trace ? "1" : "0"},
        {"bus_ns", std::to_string(s.bus_ns)},
        {"depth", std::to_string(s.fifo_depth)},
        {"fps", std::to_string(s.fps)},
        {"strict", s.strict ? "1" : "0"},
        {"quiet", s.quiet ? "1" : "0"},
        {"fault", faults_given(s.fault)},
        {"view", choice(s.view, "window:" + size)},
        {"sound", sound},
        {"record", s.record},
        {"timeline", s.timeline},
        {"control", s.control},
        {"paused", s.paused ? "1" : "0"},
    };
}

std::vector<std::string_view> run_time_fault_names() {
    std::vector<std::string_view> names;
    for (const run_time_fault& f : kRunTimeFaults) names.push_back(f.name);
    return names;
}

bool control_start(virtual_board& b, std::string* error) {
    if (b.settings.control.empty()) return true;
    board_controls& c = b.controls;
    c.ctx = &b;
    c.run_until = run_until;
    c.release_until = release_until;
    c.stop = stop;
    c.fault = fault;
    c.faults_on = faults_on;
    c.fault_names = run_time_fault_names();
    c.settings = settings_in_effect(b.settings);
    c.capture_errors = capture_error_count;
    b.control = control_open(b.settings.control, b.face, c, b.control_ev, error);
    return b.control != nullptr;
}

void control_end(virtual_board& b) {
    control_close(b.control);
}

void control_release(virtual_board& b) {
    control_destroy(b.control);
    b.control = nullptr;
}

void until_picture_shown(virtual_board& b, uint64_t picture, int64_t t_ns) {
    uint64_t want = picture;
    if (!b.until.picture.compare_exchange_strong(want, 0)) return;
    if (b.clock.pace == board_pace::fast) {
        // The watcher finds every thread there.
        b.until.time_ns.store(t_ns);
        clock_set_until(b.clock, t_ns);
        return;
    }
    reached(b, t_ns, picture);
}

bool until_watch(virtual_board& b, bool fast_over) {
    const int64_t t = b.until.time_ns.load();
    if (t == 0) return false;
    board_clock& c = b.clock;
    std::unique_lock lock(b.until.mu);
    if (b.until.time_ns.load() != t) return false;
    // A timed fault: set there, and the run goes on.
    const int row = b.until.fault_row;
    if (c.pace == board_pace::realtime) {
        const int64_t now = clock_latest(c);
        if (now < t) return false;
        b.until.time_ns.store(0);
        if (row >= 0) {
            b.until.fault_row = -1;
            kRunTimeFaults[size_t(row)].set(b, b.until.fault_on);
            return false;
        }
        lock.unlock();
        reached(b, now, picture_count(b));
        return false;
    }
    // A stop time before the point ends the run there instead.
    if (!fast_over || (c.stop_ns != 0 && c.stop_ns <= t)) return false;
    b.until.time_ns.store(0);
    if (row >= 0) {
        b.until.fault_row = -1;
        b.until.held_ns.store(t);
        kRunTimeFaults[size_t(row)].set(b, b.until.fault_on);
        b.until.held_ns.store(INT64_MIN);
        clock_set_until(c, INT64_MAX);
        return true;
    }
    b.until.held_ns.store(t);
    lock.unlock();
    reached(b, t, picture_count(b));
    return true;
}

int64_t until_held_ns(virtual_board& b) {
    return b.until.held_ns.load();
}

}  // namespace sim
