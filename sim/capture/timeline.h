// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// timeline=FILE: the run as a trace in the Trace Event Format (the JSON
// array form), which ui.perfetto.dev and chrome://tracing open as it is.
// Timestamps are board time in microseconds.
//
// One track per program thread (main, and video for the thread it makes)
// holds slices for the waits (a FIFO poll that found it full, an I2C
// transfer in progress, a pause) and for the time between two frame
// selects, and instants for what the board saw happen; counters give the
// FIFO's fill, the window's place and the DAC's rate. The settings and the
// program's arguments come first, as metadata.
//
// The rows are held and written in the order of the board time at which
// they sort, as events.csv's are and by the same rule (ordered_rows.h): a
// slice by its start (a picture by its end, when it is known), an underrun
// at its start, in the place kept for it. The board's beat writes those
// that nothing can precede any more, so that the same run gives the same
// bytes, and a run killed hard leaves a whole file that lacks only about
// its last second (the closing bracket is written after every beat's rows,
// and over by the next's). Viewers sort what they read. Runs of waits and the FIFO's fill are
// thinned (see timeline_thinning.h).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/capture/capture_errors.h"
#include "sim/capture/ordered_rows.h"
#include "sim/capture/timeline_thinning.h"
#include "sim/models/wait_run.h"

namespace sim {

// The track of a program thread; threads of the board's own (its watcher,
// its snapshot worker) share one track.
//
// The run of waits not yet written is its thread's: the thread begins it,
// extends it and writes it, and a run that nothing extends any more is
// written when the thread does anything else (another kind of wait, a
// frame select, a join, its end). Its end, count and the bound up to which
// a wait extends it are in the thread's own wait_run, beside its clock
// (sim/models/wait_run.h), so that a wait that extends it, the common case,
// takes neither a lock nor a look at the track; the end of the run of the
// board writes what is left.
struct timeline_track {
    int tid = 0;
    // Under timeline_log::mu: the run's thread's wait_run (none before its
    // first wait), whether a run is open, and its kind and start.
    wait_run* run = nullptr;
    bool open = false;
    wait_kind kind = wait_kind::fifo;
    int64_t begin_ns = 0;
    // The start of the run (or of a wait under way), INT64_MAX without one:
    // the beat writes nothing from there on.
    std::atomic<int64_t> held_from_ns{INT64_MAX};
    int64_t last_select_ns = INT64_MIN;  // the video thread's last frame select
};

// The calling thread's track on the log it was made for (a log's
// generation): a program thread's, or none.
struct timeline_slot {
    uint64_t generation = 0;
    timeline_track* track = nullptr;
};
inline thread_local constinit timeline_slot timeline_self{};

// Instants of a kind that can come by the thousand a second (a program
// that pushes into a FIFO that never drains, or keeps making a wrong
// access): a run of them, each within TIMELINE_MERGE_GAP_NS of the last,
// up to TIMELINE_SLICE_CAP_NS, is one counted slice on a track of the
// kind's own (a slice on the thread's track would cross its waits). One
// alone stays an instant on its thread's track.
enum class repeated { overrun, guest_error, bus_error, fifo_clear, codec_nack, count };

struct instant_run {
    uint64_t count = 0;  // 0: none open
    int64_t begin_ns = 0;
    int64_t end_ns = 0;
    int tid = 0;         // the first's track
    std::string args;    // the first's, as JSON
    bool named = false;  // the kind's track has its name in the file
};

// What the trace says of the run before anything happens.
struct timeline_meta {
    std::string program;                                        // as the process is named
    std::vector<std::string> arguments;                         // argv, the program's name first
    std::vector<std::pair<std::string, std::string>> settings;  // as given, in order
};

struct timeline_log {
    bool on = false;
    uint64_t generation = 0;  // tells this log's tracks from an earlier log's
    std::string path;
    std::mutex mu;  // guards what follows
    std::vector<std::unique_ptr<timeline_track>> tracks;
    held_rows rows;  // each a line, led by a comma
    counter_thinning fill;
    fill_window fill_span;    // the FIFO's accesses keep it, without the lock
    uint32_t fill_depth = 0;  // of the FIFO last seen
    int fill_tid = 0;
    int64_t fill_dry_written_ns = INT64_MIN;  // the dry spell whose start was written
    std::array<instant_run, size_t(repeated::count)> runs;
    int window_x = INT32_MIN, window_y = INT32_MIN;
    int64_t dac_hz = -1;
    // One event a line; a line ends whole or is not there.
    ordered_file out;
    capture_error_log* errors = nullptr;
};

// Makes `path` and writes the metadata to it: false, with errno set, when it
// cannot be made. The calling thread's track is main's.
bool timeline_open(timeline_log& tl, const std::string& path, const timeline_meta& meta,
                   capture_error_log* errors);
// The calling thread is a thread the program made (the first is video),
// starting at board time `start_ns`.
void timeline_thread_begins(timeline_log& tl, int64_t start_ns);

// A wait of the calling thread from `begin_ns` to `end_ns`; `run` is the
// thread's own (its clock's), kept by this log alone, and `us` what a pause
// asked for. Inline: a thread that waits on a full FIFO does so millions of
// times a board second, nearly always extending its run within the bound
// the log set (wait_run_extends); the log sees the others.
void timeline_wait_on(timeline_log& tl, wait_run& run, wait_kind kind, int64_t begin_ns,
                      int64_t end_ns, unsigned us);
inline void timeline_wait(timeline_log& tl, wait_run& run, wait_kind kind, int64_t begin_ns,
                          int64_t end_ns, unsigned us = 0) {
    if (wait_run_extends(run, kind, end_ns, us)) [[likely]]
        return;
    timeline_wait_on(tl, run, kind, begin_ns, end_ns, us);
}
// A wait that may take a while in real time begins: nothing after
// `begin_ns` is written until it is recorded.
void timeline_wait_begins(timeline_log& tl, int64_t begin_ns);
// The calling thread waits for another or ends: its run of waits is over.
void timeline_thread_rests(timeline_log& tl);

// A frame select at `t_ns`, with what events.csv gives it; `picture` is the
// number of pictures shown so far.
void timeline_frame(timeline_log& tl, int64_t t_ns, bool start_frame, uint64_t picture, int frame,
                    uint64_t checksum, int x, int y);
void timeline_snapshot(timeline_log& tl, int64_t t_ns, uint64_t picture, std::string_view file);
void timeline_codec_write(timeline_log& tl, int64_t t_ns, unsigned reg, unsigned value);
// The DAC plays at `hz` from `t_ns` (0: it stopped).
void timeline_dac_rate(timeline_log& tl, int64_t t_ns, uint32_t hz);
// The FIFO holds `level` pairs at `t_ns`; `dry_from_ns` is the start of a
// dry spell under way, INT64_MIN without one. Inline: it comes with the
// FIFO's accesses that may move the fill (one at a time), most of them
// inside the window under way.
void timeline_fifo_sample(timeline_log& tl, int64_t t_ns, uint32_t level, uint32_t depth,
                          int64_t dry_from_ns);
inline void timeline_fifo_fill(timeline_log& tl, int64_t t_ns, uint32_t level, uint32_t depth,
                               int64_t dry_from_ns) {
    if (t_ns < tl.fill_span.end_ns.load(std::memory_order_relaxed) && dry_from_ns == INT64_MIN)
        [[likely]] {
        fill_seen(tl.fill_span, t_ns, level);
        return;
    }
    timeline_fifo_sample(tl, t_ns, level, depth, dry_from_ns);
}
void timeline_fifo_clear(timeline_log& tl, int64_t t_ns);
// A byte on the codec's bus not acknowledged (events.csv's codec-nack).
void timeline_codec_nack(timeline_log& tl, int64_t t_ns, uint64_t byte, bool address);
void timeline_underrun(timeline_log& tl, int64_t start_ns, int64_t length_ns);
void timeline_pass_gap(timeline_log& tl, int64_t start_ns, int64_t length_ns);
void timeline_overrun(timeline_log& tl, int64_t t_ns);
void timeline_guest_error(timeline_log& tl, int64_t t_ns, std::string_view what,
                          std::string_view reg, std::string_view value);
void timeline_bus_error(timeline_log& tl, int64_t t_ns, std::string_view what,
                        std::string_view value);
void timeline_capture_failure(timeline_log& tl, int64_t t_ns, std::string_view file,
                              std::string_view reason);

// Writes the rows that nothing can precede any more: those before
// `settled_ns`, the board time every thread has reached (INT64_MIN: none),
// keeping a place at `place_ns` as events.csv does (events_settle).
void timeline_beat(timeline_log& tl, int64_t settled_ns, int64_t place_ns = INT64_MIN);
// Writes everything still held and closes the file.
void timeline_close(timeline_log& tl);

}  // namespace sim
