// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/status_line.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

constexpr int64_t kRateNs = 1000000000;
constexpr const char* kBetween = " | ";

size_t terminal_columns() {
    // Asked afresh for each line, so a resized terminal is followed. The result is at least 1,
    // which keeps the caller's subtraction of one from wrapping round.
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

std::string figure(const char* format, unsigned long long n) {
    char text[64];
    snprintf(text, sizeof text, format, n);
    return text;
}

// Holds the mutex except while it waits, so a stop request takes effect between two lines, never
// in the middle of one.
void run(status_line* s, const board_face* face) {
    pthread_setname_np(pthread_self(), "board-status");
    picture_rate rate;
    std::unique_lock lock(s->mu);
    while (!s->stopping) {
        // The wait has no predicate: an early wake-up merely redraws sooner, and the flag is
        // checked again before anything is drawn.
        s->cv.wait_for(lock, std::chrono::milliseconds(250));
        if (s->stopping) break;
        const board_figures f = face->read_figures(face->ctx);
        picture_rate_update(rate, f.board_ns, f.pictures);
        // Not up to the last column, where a terminal would wrap.
        const std::string text = status_text(f, rate.per_s, terminal_columns() - 1);
        // The erase after the text removes what a longer previous line left behind.
        fprintf(stderr, "\r%s\x1b[K", text.c_str());
        fflush(stderr);
        s->shown = true;
    }
}

}  // namespace

bool status_line_wanted(const view_settings& s) {
    return !s.quiet && isatty(STDERR_FILENO);
}

void picture_rate_update(picture_rate& r, int64_t board_ns, uint64_t pictures) {
    if (!r.marked) {
        if (pictures == 0) return;
        r.marked = true;
        r.mark_ns = board_ns;
        r.mark_pictures = pictures;
        return;
    }
    // Board time sets the interval, so while it stands still the last rate stays. From 50 pictures
    // at 2.0 s to 80 at 3.25 s gives 30 / 1.25 = 24.0.
    if (board_ns - r.mark_ns < kRateNs) return;
    r.per_s = double(pictures - r.mark_pictures) * 1e9 / double(board_ns - r.mark_ns);
    r.mark_ns = board_ns;
    r.mark_pictures = pictures;
}

std::string status_text(const board_figures& f, double picture_rate, size_t width) {
    // Most useful first: what the run is doing, then what went wrong.
    std::vector<std::string> parts;
    char board[64];
    snprintf(board, sizeof board, "board %.1f s%s", double(f.board_ns) / 1e9,
             f.paused ? " (paused)" : "");
    parts.push_back(board);
    if (picture_rate >= 0) {
        char rate[32];
        snprintf(rate, sizeof rate, "%.1f pictures/s", picture_rate);
        parts.push_back(rate);
    }
    parts.push_back(figure("underruns %llu", f.underruns));
    parts.push_back(figure("guest errors %llu", f.guest_errors));
    parts.push_back(figure("chip errors %llu", f.chip_errors));
    parts.push_back(figure("overruns %llu", f.overruns));
    parts.push_back(figure("bus errors %llu", f.bus_errors));
    // Not errors: the pauses between passes, and how far a busy host has
    // held the DAC back.
    parts.push_back(figure("pass gaps %llu", f.pass_gaps));
    parts.push_back(
        figure("DAC lag %llu ms", static_cast<unsigned long long>(f.dac_lag_ns / 1000000)));
    parts.push_back(figure("%llu Hz", f.dac_hz));
    parts.push_back(figure("%llu pictures", f.pictures));
    parts.push_back(figure("%llu pairs", f.pairs));

    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string longer = text + kBetween + parts[i];
        // Stops at the first figure that does not fit, even if a later one is shorter. At width
        // 40, "board 12.3 s" (12) and "25.0 pictures/s" make 30; "underruns 0" would make 44 and
        // ends the line.
        if (longer.size() > width) break;
        text = std::move(longer);
    }
    // Only the first part can be too long here, as it was taken unchecked.
    if (text.size() > width) text.resize(width);
    return text;
}

void status_line_start(status_line& s, const board_face& face) {
    s.stopping = false;
    // The thread keeps both addresses, so the two objects must outlive it.
    s.thread = std::thread(run, &s, &face);
}

void status_line_stop(status_line& s) {
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.mu);
        // Set under the mutex, or the notice could fall between the thread's check and its wait
        // and cost a full 250 ms.
        s.stopping = true;
    }
    s.cv.notify_all();
    s.thread.join();
    // Read without the lock, since the thread has been joined.
    if (s.shown) {
        fputs("\r\x1b[K", stderr);
        fflush(stderr);
    }
}

}  // namespace sim
