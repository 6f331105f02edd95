// SPDX-License-Identifier: GPL-2.0-or-later
// The board's composition: its models, captures and clock made from the
// settings, and the seam handed to it.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/board/board_parts.h"
#include "sim/board/bus_blocks.h"

namespace sim {

namespace {

std::atomic<virtual_board*> installed{nullptr};

}  // namespace

virtual_board* board_current() {
    return installed.load(std::memory_order_acquire);
}

virtual_board* board_create(const board_settings& s, std::string* error) {
    if (!prepare_capture_folder(s.out, error)) return nullptr;

    auto* b = new virtual_board;
    b->settings = s;
    sem_init(&b->wake, 0, 0);
    clock_init(b->clock, {s.pace, s.bus_ns, s.stop_s, s.fps}, &b->wake);
    memdev_reset(b->memdev, s.fault);
    b->capture_errors.dir = s.out;
    wav_open(b->audio.wav, s.out, &b->capture_errors);
    b->effects = board_effects(*b);

    // Every file that is open from the start is made now: a folder that
    // takes no files is refused before the program starts.
    auto refuse = [&](const char* name) -> virtual_board* {
        *error = "cannot write " + s.out + "/" + name + ": " + strerror(errno);
        board_destroy(b);
        return nullptr;
    };
    if (!events_open(b->events, s.out, &b->capture_errors)) return refuse(EVENTS_FILE);
    if (s.frames) {
        b->video.frames_file.reset(fopen((s.out + "/" + FRAMES_FILE).c_str(), "wb"));
        if (!b->video.frames_file) return refuse(FRAMES_FILE);
    }
    if (s.trace && !trace_open(b->trace, s.out, &b->capture_errors)) return refuse(TRACE_FILE);
    b->face = board_face_of(*b);
    b->live = view_open(b->face, b->view, error);
    if (!b->live) {
        board_destroy(b);
        return nullptr;
    }
    // The blocks' models last: how the FIFO hands the DAC's output on depends
    // on who takes it.
    bus_reset(*b);
    b->bus_ops = {op_read, op_write, op_stray, b};
    b->memdev_ops = {op_open, op_mmap, op_munmap, op_close, b};
    b->pause_ops = {op_pause, b};
    b->clock_ops = {op_now, b};
    return b;
}

void board_install(virtual_board& b) {
    installed.store(&b, std::memory_order_release);
    hw_install_memdev(&b.memdev_ops);
    hw_install_pause(&b.pause_ops);
    hw_install_thread(&board_thread_ops);
    hw_install_clock(&b.clock_ops);
    hw_install_bus(&b.bus_ops);
}

void board_uninstall(virtual_board& b) {
    virtual_board* expected = &b;
    if (!installed.compare_exchange_strong(expected, nullptr)) return;
    hw_install_bus(nullptr);
    hw_install_thread(nullptr);
    hw_install_clock(nullptr);
    hw_install_pause(nullptr);
    hw_install_memdev(nullptr);
}

void board_destroy(virtual_board* b) {
    if (!b) return;
    board_uninstall(*b);
    view_close(b->live);
    clock_release(b->clock);
    memdev_release(b->memdev);
    sem_destroy(&b->wake);
    delete b;
}

}  // namespace sim
