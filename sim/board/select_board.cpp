// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual-board module's entry points, and the services a program's run
// on the virtual board needs: the end of the run by stop time or signal, and
// captures finished when the program exits by itself.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "sim/board/run_end.h"
#include "sim/board/select_board.h"
#include "sim/board/settings_help.h"
#include "sim/board/virtual_board.h"

namespace sim {

namespace {

virtual_board* program_board = nullptr;

void on_signal(int sig) {
    // Only what is async-signal-safe: the watcher does the rest.
    if (program_board) {
        int none = 0;
        program_board->signal_number.compare_exchange_strong(none, sig);
        sem_post(&program_board->wake);
    }
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

[[noreturn]] void exit_now(int status) {
    // The programs' own output is theirs: hand over what stdio still holds.
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

// exit() from any thread, main's return included.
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

[[noreturn]] void end_process(virtual_board& b, run_end end) {
    if (!board_finish(b, end, 0)) clock_hold_forever();
    exit_now(b.exit_status);
}

void wait_a_little(virtual_board& b) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_nsec += 10 * 1000000;
    if (ts.tv_nsec >= 1000000000) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000;
    }
    while (sem_timedwait(&b.wake, &ts) != 0 && errno == EINTR) {
    }
}

void watch(virtual_board* b) {
    idle_watch idle;
    uint64_t pauses = 0;
    for (;;) {
        wait_a_little(*b);
        if (b->finishing.load()) return;
        if (b->signal_number.load() != 0) end_process(*b, run_end::signal);
        board_beat(*b);
        if (b->window_closed.load()) end_process(*b, run_end::window);
        if (b->clock.stop_ns == 0) continue;
        if (b->clock.pace == board_pace::realtime) {
            if (clock_latest(b->clock) >= b->clock.stop_ns) end_process(*b, run_end::stop);
            continue;
        }
        // Threads held by a pause or at work inside the board are not idle:
        // their watch starts afresh.
        if (b->clock.paused.load() || b->clock.pauses.load() != pauses || b->capturing.load() > 0) {
            pauses = b->clock.pauses.load();
            idle.threads.clear();
        } else if (fast_run_over(b->clock, idle, monotonic_ns())) {
            end_process(*b, run_end::stop);
        }
    }
}

void start_services(virtual_board& b) {
    program_board = &b;
    install_signal_handlers();
    on_exit(at_program_exit, &b);
    std::thread(watch, &b).detach();
}

void print_start_line(const board_settings& s) {
    if (s.quiet) return;
    char stop[48] = "";
    if (s.stop_s > 0) snprintf(stop, sizeof stop, ", stop after %g s", s.stop_s);
    fprintf(stderr, "virtual board: pace=%s%s, captures in %s\n",
            s.pace == board_pace::fast ? "fast" : "realtime", stop, s.out.c_str());
}

}  // namespace

}  // namespace sim

// The module's only visible symbols: the static libraries behind it are
// linked with --exclude-libs.
extern "C" {

const int float_virtual_board_abi = kBoardModuleAbi;

int float_virtual_board_start(const char* value, int arm_build) {
    using namespace sim;
    static bool started = false;
    if (started) return 0;
    started = true;

    const board_choice choice = parse_board_choice(value, arm_build != 0);
    if (choice.kind != board_kind::virt) {
        fprintf(stderr, "%s\n",
                choice.error.empty() ? "FLOAT_BOARD: not the virtual board" : choice.error.c_str());
        return 1;
    }
    std::string error;
    virtual_board* b = board_create(choice.settings, &error);
    if (!b) {
        fprintf(stderr, "virtual board: %s\n", error.c_str());
        return 1;
    }
    print_start_line(choice.settings);
    board_install(*b);
    start_services(*b);
    return 0;
}

void float_virtual_board_help(FILE* out) {
    sim::print_settings_help(out);
}

}  // extern "C"
