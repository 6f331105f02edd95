// SPDX-License-Identifier: GPL-2.0-or-later
// The board's composition: its models, captures and clock made from the
// settings, and the seam handed to it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sim/board/board_parts.h"
#include "sim/board/bus_blocks.h"
#include "sim/capture/summary.h"

namespace sim {

namespace {

std::atomic<virtual_board*> installed{nullptr};

// The program's name and arguments, as the kernel has them.
timeline_meta timeline_meta_of(const board_settings& s) {
    timeline_meta meta;
    meta.program = program_invocation_short_name;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(cmdline), {}};
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\0', at), text.size());
        meta.arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    meta.settings = s.given;
    return meta;
}

// A capture that could not be written, as the timeline shows it.
void capture_failure_seen(void* ctx, const capture_error& e) {
    auto& b = *static_cast<virtual_board*>(ctx);
    timeline_capture_failure(b.timeline, clock_latest(b.clock), e.file, e.reason);
}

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
    // summary.json's room: the summary is written even when the disk fills.
    if (!summary_reserve(b->summary, s.out + "/" + SUMMARY_FILE)) return refuse(SUMMARY_FILE);
    if (s.frames) {
        b->video.frames_file.reset(fopen((s.out + "/" + FRAMES_FILE).c_str(), "wb"));
        if (!b->video.frames_file) return refuse(FRAMES_FILE);
        setvbuf(b->video.frames_file.get(), nullptr, _IONBF, 0);
    }
    if (s.trace && !trace_open(b->trace, s.out, &b->capture_errors)) return refuse(TRACE_FILE);
    if (!s.timeline.empty()) {
        if (!timeline_open(b->timeline, s.timeline, timeline_meta_of(s), &b->capture_errors)) {
            *error = "cannot write " + s.timeline + ": " + strerror(errno);
            board_destroy(b);
            return nullptr;
        }
        b->capture_errors.on_failure = capture_failure_seen;
        b->capture_errors.ctx = b;
    }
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
    summary_release(b->summary);
    memdev_release(b->memdev);
    sem_destroy(&b->wake);
    delete b;
}

}  // namespace sim
