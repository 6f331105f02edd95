// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/snapshot_queue.h"

#include <cerrno>
#include <utility>

#include "sim/capture/mixer_rows.h"
#include "sim/capture/png_file.h"

namespace sim {

namespace {

// Passes snapshots to one worker thread through a queue guarded by `mu`. snapshot_take_job lends a
// pixel buffer from `spare`, snapshot_push queues the filled job and starts the worker if none
// runs, and this loop writes jobs oldest first and gives each buffer back. `changed` serves both
// sides, so each waits on its own condition. Once `closing` is set, the loop still empties `jobs`
// before it returns.
void work(snapshot_queue& q) {
    std::unique_lock lock(q.mu);
    for (;;) {
        q.changed.wait(lock, [&] { return q.closing || !q.jobs.empty(); });
        if (q.jobs.empty()) return;
        snapshot_job job = std::move(q.jobs.front());
        q.jobs.pop_front();
        q.busy = true;
        lock.unlock();
        // Runs without the lock, so that taking and pushing jobs need not wait for the encoding.
        const bool ok = snapshot_write(q.state, job, *q.contact);
        // Saved at once, as the callback and the locking may change errno.
        const int err = errno;
        if (!ok && q.on_failure) q.on_failure(job.name, err);
        lock.lock();
        q.busy = false;
        if (ok) q.written++;
        if (!ok) {
            // No more snapshots: those waiting are let go.
            q.failed = true;
            for (snapshot_job& j : q.jobs) q.spare.push_back(std::move(j.pixels));
            q.jobs.clear();
        }
        q.spare.push_back(std::move(job.pixels));
        q.changed.notify_all();
    }
}

}  // namespace

snapshot_queue::~snapshot_queue() {
    snapshot_finish(*this);
}

bool snapshot_write(snapshot_worker& w, const snapshot_job& job, contact_thumbs& contact) {
    const frame_view layer{job.pixels.empty() ? nullptr : job.pixels.data(), job.width, job.height};
    const bool thumb = contact_wants_next(contact);
    row_shrinker& shrinker = w.shrinker;
    if (thumb) shrink_begin(shrinker, MIX_OUT_WIDTH, MIX_OUT_HEIGHT, THUMB_FACTOR);
    const bool ok =
        png_write_rows(job.path, MIX_OUT_WIDTH, MIX_OUT_HEIGHT, [&](int y, uint8_t* row) {
            mixer_compose_row(job.mix, layer, y, row);
            if (thumb) shrink_row(shrinker, row);
        });
    // A failed file is counted neither on the contact sheet nor among the files kept.
    if (!ok) return false;
    contact_add(contact, job.picture, job.t_ns, thumb ? &shrinker.out : nullptr);
    snapshot_files_add(w.files, job.path);
    return true;
}

bool snapshot_take_job(snapshot_queue& q, snapshot_job& job, bool wait) {
    std::unique_lock lock(q.mu);
    // A failure ends the wait too.
    if (wait) q.changed.wait(lock, [&] { return q.failed || !q.spare.empty(); });
    if (q.failed) return false;
    if (q.spare.empty()) {
        // With one buffer, a second snapshot asked for while the first is being written is dropped
        // here.
        q.dropped++;
        return false;
    }
    job.pixels = std::move(q.spare.back());
    q.spare.pop_back();
    return true;
}

bool snapshot_push(snapshot_queue& q, contact_thumbs& contact, snapshot_job&& job) {
    std::lock_guard lock(q.mu);
    if (q.failed) {
        q.spare.push_back(std::move(job.pixels));
        q.changed.notify_all();
        return false;
    }
    // After snapshot_finish has joined the worker, the next push starts a new one.
    if (!q.worker.joinable()) {
        q.contact = &contact;
        q.state.files.bound = q.keep_files;
        q.closing = false;
        q.worker = std::thread(work, std::ref(q));
    }
    q.jobs.push_back(std::move(job));
    q.changed.notify_all();
    return true;
}

void snapshot_finish(snapshot_queue& q) {
    {
        std::lock_guard lock(q.mu);
        if (!q.worker.joinable()) return;
        q.closing = true;
        q.changed.notify_all();
    }
    // Joined with the lock released, since the worker needs it to finish.
    q.worker.join();
    // Buffers are not needed any more.
    for (std::vector<uint8_t>& b : q.spare) b = {};
}

}  // namespace sim
