// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/status_line.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "sim/board/virtual_board.h"

namespace sim {

namespace {

uint64_t pictures_of(virtual_board& b) {
    std::lock_guard lock(b.video.mu);
    return b.video.pictures;
}

size_t terminal_columns() {
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

void run(status_line* s, virtual_board* b) {
    pthread_setname_np(pthread_self(), "board-status");
    // The picture rate over the last second or so of board time.
    int64_t mark_t = clock_latest(b->clock);
    uint64_t mark_pictures = pictures_of(*b);
    double rate = 0;
    std::unique_lock lock(s->mu);
    while (!s->stopping) {
        s->cv.wait_for(lock, std::chrono::milliseconds(250));
        if (s->stopping) break;
        const int64_t t = clock_latest(b->clock);
        const uint64_t pictures = pictures_of(*b);
        if (t - mark_t >= 1000000000) {
            rate = double(pictures - mark_pictures) * 1e9 / double(t - mark_t);
            mark_t = t;
            mark_pictures = pictures;
        }
        std::string text = status_text(*b, rate);
        const size_t width = terminal_columns() - 1;
        if (text.size() > width) text.resize(width);
        fprintf(stderr, "\r%s\x1b[K", text.c_str());
        fflush(stderr);
        s->shown = true;
    }
}

}  // namespace

bool status_line_wanted(const virtual_board& b) {
    return !b.settings.quiet && isatty(STDERR_FILENO);
}

std::string status_text(virtual_board& b, double picture_rate) {
    uint64_t pairs, underruns, overruns, chip_errors;
    uint32_t rate;
    {
        std::lock_guard lock(b.audio.mu);
        pairs = b.audio.fifo.played;
        underruns = b.audio.fifo.underruns;
        overruns = b.audio.fifo.overruns;
        chip_errors = b.audio.gave_up;
        rate = b.audio.fifo.rate;
    }
    char text[256];
    snprintf(text, sizeof text,
             "board %.1f s%s | %llu pictures %.1f/s | %llu pairs %u Hz | underruns %llu | "
             "overruns %llu | chip errors %llu | guest errors %llu",
             double(clock_latest(b.clock)) / 1e9, clock_paused(b.clock) ? " (paused)" : "",
             static_cast<unsigned long long>(pictures_of(b)), picture_rate,
             static_cast<unsigned long long>(pairs), rate,
             static_cast<unsigned long long>(underruns), static_cast<unsigned long long>(overruns),
             static_cast<unsigned long long>(chip_errors),
             static_cast<unsigned long long>(b.bus_errors.load()));
    return text;
}

void status_line_start(status_line& s, virtual_board& b) {
    s.stopping = false;
    s.thread = std::thread(run, &s, &b);
}

void status_line_stop(status_line& s) {
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.mu);
        s.stopping = true;
    }
    s.cv.notify_all();
    s.thread.join();
    if (s.shown) {
        fputs("\r\x1b[K", stderr);
        fflush(stderr);
    }
}

}  // namespace sim
