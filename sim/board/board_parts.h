// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the board's parts share inside the virtual board: the hooks that feed
// the captures from the models, the seam's operations and the capture folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hw/thread.h"
#include "sim/board/virtual_board.h"
#include "sim/capture/capture_names.h"

namespace sim {

std::string hex32(uint32_t v);

// The models' effects as the board takes them: DAC output and dry spells to
// the WAV capture and the events, frame selects to the pictures, codec writes
// to the DAC, guest errors to the events (see model_effects.cpp).
model_effects board_effects(virtual_board& b);

// The board as the view sees it (board_face.cpp).
board_face board_face_of(virtual_board& b);
// At a select, with the video side held: the scanned frame kept for the
// window once it has asked for one.
void keep_shown_frame(video_side& v, const frame_view& scanned);

// A thread at work inside the board for long (a snapshot, a wait for the
// recorder) is busy, not idle, whatever its touches say.
struct busy_guard {
    virtual_board& b;
    explicit busy_guard(virtual_board& board) : b(board) { b.capturing.fetch_add(1); }
    ~busy_guard() { b.capturing.fetch_sub(1); }
    busy_guard(const busy_guard&) = delete;
    busy_guard& operator=(const busy_guard&) = delete;
};

// An access that reached no device.
void bus_error(virtual_board& b, int64_t now, bool is_write, uint32_t value,
               const std::string& what);

// Ends the run after a bus or guest error under strict=1, once the access
// that made it is over and holds no side's lock (after_strict_end).
[[noreturn]] void strict_end(virtual_board& b);

// The seam's operations on the board.
uint32_t op_read(void* ctx, uint32_t phys);
void op_write(void* ctx, uint32_t phys, uint32_t value);
void op_stray(void* ctx, const volatile void* where, bool is_write, uint32_t value);
void op_pause(void* ctx, unsigned usec);
int64_t op_now(void* ctx);
int op_open(void* ctx, const char* path, int flags);
void* op_mmap(void* ctx, void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int op_munmap(void* ctx, void* addr, size_t length);
int op_close(void* ctx, int fd);
// Thread creation and joining on the board (thread_wrap.cpp).
extern const hw_thread_ops board_thread_ops;

// SIGINT and SIGTERM are taken before anything is opened or removed, so
// that one at any moment of the start ends the run with whole captures
// (process_end.cpp).
void signals_take();
// SIGINT, SIGTERM and the program's exit end the run.
void process_end_install(virtual_board& b);
// Finishes the run and ends the process with the run's status; a thread
// that finds the run already ending waits for the process to end.
[[noreturn]] void end_process(virtual_board& b, run_end end);
// Starts the run's watcher thread (watcher.cpp).
void watcher_start(virtual_board& b);

// The control socket (board_controls.cpp): made at the start when
// control= asks for one, closed at the end of the run.
bool control_start(virtual_board& b, std::string* error);
void control_end(virtual_board& b);
void control_release(virtual_board& b);
std::vector<std::pair<std::string, std::string>> settings_in_effect(const board_settings& s);
std::vector<std::string_view> run_time_fault_names();
// A run-until's point: picture `picture` just shown at `t_ns`, handed on
// by the thread that showed it; the watcher's look, true when the threads
// all stand at the point (`fast_over`: fast_run_ended said the run is
// over); and the point the threads are held at, or INT64_MIN.
void until_picture_shown(virtual_board& b, uint64_t picture, int64_t t_ns);
bool until_watch(virtual_board& b, bool fast_over);
int64_t until_held_ns(virtual_board& b);

// The capture folder, in the order a start takes it: nothing that can
// refuse comes after the first file is removed or made.
// Makes the folder (and its snap/) when missing and locks it for this
// process; a folder another run holds is refused, naming that run.
bool capture_folder_hold(const std::string& out, int* lock_fd, std::string* error);
// Refuses an input of the program (`inputs`) or a file the run writes
// outside the folder (`outputs`: the setting that names it, and the path;
// an empty path is none) that is, or reaches, a file the board writes or
// removes in `out`.
struct capture_output {
    const char* key;
    std::string path;
};
bool capture_folder_guard(const std::string& out, const std::vector<std::string>& inputs,
                          const std::vector<capture_output>& outputs, std::string* error);
// Removes what an earlier run left there, but `keep` (a name in the folder
// the run has already made).
void capture_folder_clear(const std::string& out, const std::string& keep);

}  // namespace sim
