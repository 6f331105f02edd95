// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// PNG snapshots of the mixer output, composed and encoded on a worker thread
// so that the video thread only copies the frame reader's picture. Jobs are
// done in the order given, so files and the contact sheet's thumbnails are
// the same as if each snapshot had been written on the spot.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/capture/contact_sheet.h"
#include "sim/capture/snapshot_files.h"
#include "sim/capture/thumbnail.h"
#include "sim/models/mixer.h"

namespace sim {

struct snapshot_job {
    std::string path;
    std::string name;  // as a failure is reported
    uint64_t picture = 0;
    int64_t t_ns = 0;
    mixer mix;                    // the mixer's settings when it was taken
    int width = 0, height = 0;    // of layer 2; 0 when the reader scanned nothing
    std::vector<uint8_t> pixels;  // layer 2's BGR0 pixels, copied
};

// The worker's own state, made with its first snapshot and reused. (libpng
// makes its state anew for each file: about 0.08 ms of a snapshot's 11.)
struct snapshot_worker {
    row_shrinker shrinker;
    snapshot_files files;
};

// Snapshots in hand at once, each with a copy of one frame-reader picture:
// while the worker has one, the next waits or is dropped. Memory is that
// of this many pictures however far the encoder falls behind, and stays
// the same over a run.
inline constexpr size_t SNAPSHOT_BUFFERS = 1;

struct snapshot_queue {
    std::mutex mu;
    std::condition_variable changed;
    std::deque<snapshot_job> jobs;
    // Pixel buffers free to be filled; the others are with a job.
    std::vector<std::vector<uint8_t>> spare = std::vector<std::vector<uint8_t>>(SNAPSHOT_BUFFERS);
    bool busy = false;  // the worker holds a job
    bool closing = false;
    std::thread worker;
    snapshot_worker state;  // the worker's
    // How many snapshot files are kept (see snapshot_files.h); set before
    // the first snapshot.
    size_t keep_files = 0;
    contact_thumbs* contact = nullptr;  // the worker's alone until finish
    // Called on the worker with the job's name and errno when its file could
    // not be written; from then on no snapshot is taken.
    std::function<void(const std::string& name, int err)> on_failure;
    uint64_t written = 0;  // files written whole
    bool failed = false;   // one could not be written: no more
    uint64_t dropped = 0;  // refused: the worker had every buffer

    snapshot_queue() = default;
    snapshot_queue(const snapshot_queue&) = delete;
    snapshot_queue& operator=(const snapshot_queue&) = delete;
    ~snapshot_queue();
};

// Hands out a job with a free pixel buffer to fill and pass to
// snapshot_push. With `wait` it waits for the worker to free one; without,
// when none is free the snapshot is dropped (counted) and false returned.
// After a failure no job is given.
bool snapshot_take_job(snapshot_queue& q, snapshot_job& job, bool wait);
// Queues a job from snapshot_take_job; the worker starts with the first
// one. False, the job let go, once a snapshot has failed.
bool snapshot_push(snapshot_queue& q, contact_thumbs& contact, snapshot_job&& job);
// Writes every queued snapshot and stops the worker.
void snapshot_finish(snapshot_queue& q);

// Composes and writes one snapshot and, when the file was written, counts it
// on `contact` with its thumbnail if the sheet wants one and among the files
// kept, removing those let go. False, with errno set, when the file could
// not be written.
bool snapshot_write(snapshot_worker& w, const snapshot_job& job, contact_thumbs& contact);

}  // namespace sim
