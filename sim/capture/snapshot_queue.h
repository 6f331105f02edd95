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

#include "sim/capture/picture.h"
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

// At most this many snapshots wait, each a copy of one frame-reader
// picture: memory stays bounded however far the encoder falls behind.
inline constexpr size_t SNAPSHOT_QUEUE_MAX = 1;

struct snapshot_queue {
    std::mutex mu;
    std::condition_variable changed;
    std::deque<snapshot_job> jobs;
    std::vector<std::vector<uint8_t>> spare;  // pixel buffers to reuse
    bool busy = false;                        // the worker holds a job
    bool closing = false;
    std::thread worker;
    contact_thumbs* contact = nullptr;  // the worker's alone until finish
    // Called on the worker with the job's name and errno when its file could
    // not be written; from then on no snapshot is taken.
    std::function<void(const std::string& name, int err)> on_failure;
    uint64_t written = 0;  // files written whole
    bool failed = false;   // one could not be written: no more
    uint64_t dropped = 0;  // refused because the queue was full

    snapshot_queue() = default;
    snapshot_queue(const snapshot_queue&) = delete;
    snapshot_queue& operator=(const snapshot_queue&) = delete;
    ~snapshot_queue();
};

// A job whose pixel buffer may come from earlier jobs (no allocation once
// the queue has run a while). Fill it and hand it to snapshot_push.
snapshot_job snapshot_take_job(snapshot_queue& q);
// Queues the job; the worker starts with the first one. With `wait` a full
// queue is waited on; without it the job is dropped (counted) and false
// returned. After a failure every job is refused.
bool snapshot_push(snapshot_queue& q, contact_thumbs& contact, snapshot_job&& job, bool wait);
// Writes every queued snapshot and stops the worker.
void snapshot_finish(snapshot_queue& q);

// Composes and writes one snapshot and, when the file was written, counts it
// on `contact` with its thumbnail if the sheet wants one. False, with errno
// set, when the file could not be written.
bool snapshot_write(const snapshot_job& job, contact_thumbs& contact);

}  // namespace sim
