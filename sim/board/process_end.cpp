// SPDX-License-Identifier: GPL-2.0-or-later
// How the process ends on the virtual board: SIGINT and SIGTERM, taken
// before the board touches anything, hand the end of the run to the watcher; exit() from any
// thread, main's return included, finishes the captures on its way out.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "sim/board/board_parts.h"

namespace sim {

namespace {

std::atomic<virtual_board*> program_board{nullptr};
// A signal that came before the board was there to take it.
std::atomic<int> early_signal{0};

void on_signal(int sig) {
    // Only what is async-signal-safe: the watcher does the rest.
    int none = 0;
    early_signal.compare_exchange_strong(none, sig);
    if (virtual_board* b = program_board.load()) {
        none = 0;
        b->signal_number.compare_exchange_strong(none, sig);
        sem_post(&b->wake);
    }
}

[[noreturn]] void exit_now(int status) {
    // The programs' own output is theirs: hand over what stdio still holds.
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

void at_program_exit(int status, void* arg) {
    auto* b = static_cast<virtual_board*>(arg);
    if (!board_finish(*b, run_end::program, status)) {
        // The watcher is ending the run; it ends the process.
        clock_hold_forever();
    }
    // A capture that could not be written turns a status of 0 into 74,
    // which only _exit can still do here.
    if (b->exit_status != (status & 0xFF)) exit_now(b->exit_status);
}

}  // namespace

void signals_take() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void process_end_install(virtual_board& b) {
    program_board.store(&b);
    // One that came while the board was being made ends the run at once.
    if (const int sig = early_signal.load()) {
        int none = 0;
        b.signal_number.compare_exchange_strong(none, sig);
        sem_post(&b.wake);
    }
    on_exit(at_program_exit, &b);
}

void end_process(virtual_board& b, run_end end) {
    if (!board_finish(b, end, 0)) clock_hold_forever();
    exit_now(b.exit_status);
}

}  // namespace sim
