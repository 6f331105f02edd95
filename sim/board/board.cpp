// SPDX-License-Identifier: GPL-2.0-or-later
// The board's composition: its models, captures and clock made from the
// settings, and the seam handed to it.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/board/board_parts.h"
#include "sim/board/bus_blocks.h"
#include "sim/board/capture_set.h"
#include "sim/capture/summary.h"
#include "sim/control/control_server.h"
#include "sim/control/control_socket.h"

namespace sim {

namespace {

std::atomic<virtual_board*> installed{nullptr};

// A capture that could not be written, as an event of the board (the
// timeline and the control socket's subscribers take it).
void capture_failure_seen(void* ctx, const capture_error& e) {
    auto& b = *static_cast<virtual_board*>(ctx);
    captures_event(b, {.kind = board_event_kind::capture_failure,
                       .t_ns = clock_latest(b.clock),
                       .detail = e.reason,
                       .file = e.file});
}

}  // namespace

virtual_board* board_current() {
    return installed.load(std::memory_order_acquire);
}

virtual_board* board_create(const board_settings& s, std::string* error,
                            const std::vector<std::string>& inputs) {
    auto* b = new virtual_board;
    b->settings = s;
    sem_init(&b->wake, 0, 0);
    clock_init(b->clock, {s.pace, s.bus_ns, s.stop_s, s.fps}, &b->wake);
    if (s.paused) clock_set_paused(b->clock, true);
    memdev_reset(b->memdev, s.fault);
    b->capture_errors.dir = s.out;
    // Files outside the folder that this start makes (the timeline, the
    // recording): a start refused after them takes them away again.
    std::vector<std::string> made;
    auto making = [&](const std::string& path) {
        struct stat st {};
        if (!path.empty() && lstat(path.c_str(), &st) != 0) made.push_back(path);
    };
    auto refuse = [&](const std::string& why) -> virtual_board* {
        *error = why;
        board_destroy(b);
        for (const auto& path : made) unlink(path.c_str());
        return nullptr;
    };
    auto cannot_write = [&](const std::string& path) {
        return refuse("cannot write " + path + ": " + strerror(errno));
    };

    // Everything that can refuse the start comes first, and touches nothing
    // of an earlier run: the folder is held, the files outside it are made,
    // and the room for the summary is taken beside the old one.
    if (!s.control.empty()) {
        if (const std::string why = control_path_problem(s.control); !why.empty())
            return refuse("control=" + s.control + ": " + why);
    }
    if (!capture_folder_hold(s.out, &b->folder_lock, error) ||
        !capture_folder_guard(s.out, inputs, {{"timeline", s.timeline}, {"record", s.record}},
                              error))
        return refuse(*error);
    // summary.json's room: the summary is written even when the disk fills.
    const std::string summary_path = s.out + "/" + SUMMARY_FILE;
    if (!summary_reserve(b->summary, summary_path)) return cannot_write(summary_path);
    making(s.timeline);
    making(s.record);
    std::string path;
    if (!captures_open(*b, true, &path)) return cannot_write(path);
    b->capture_errors.on_failure = capture_failure_seen;
    b->capture_errors.ctx = b;
    b->face = board_face_of(*b);
    b->live = view_open(b->face, b->view, error);
    if (!b->live) return refuse(*error);
    // The socket last of what can refuse: a bind that fails for all the
    // checks before (another run that took the path meanwhile) leaves the
    // earlier run's captures as they were.
    if (!control_start(*b, error)) return refuse(*error);

    capture_folder_clear(s.out, std::string(SUMMARY_FILE) + PART_SUFFIX);
    b->effects = board_effects(*b);
    // Every file that is open from the start is made now: a folder that
    // takes no files is refused before the program starts.
    if (!captures_open(*b, false, &path)) return cannot_write(path);
    // The blocks' models last: how the FIFO hands the DAC's output on depends
    // on who takes it.
    bus_reset(*b);
    b->bus_ops = {op_read, op_write, op_stray, b};
    b->memdev_ops = {op_open, op_mmap, op_munmap, op_close, b};
    b->pause_ops = {op_pause, b};
    b->clock_ops = {op_now, b};
    control_serve(b->control);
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
    control_release(*b);
    view_close(b->live);
    clock_release(b->clock);
    summary_release(b->summary);
    memdev_release(b->memdev);
    if (b->folder_lock >= 0) close(b->folder_lock);
    sem_destroy(&b->wake);
    delete b;
}

}  // namespace sim
