// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/capture_errors.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// `shown` is the file as the message names it.
void failed(capture_error_log& e, const std::string& file, const std::string& shown, int err,
            const char* fallback) {
    const capture_error listed{file, err != 0 ? strerror(err) : fallback};
    {
        // One hold of the lock covers the search and the append, so two threads failing on the
        // same file list and print it once.
        std::lock_guard lock(e.mu);
        for (const auto& known : e.list)
            if (known.file == file) return;
        e.list.push_back(listed);
        fprintf(stderr, "virtual board: cannot write %s: %s\n", shown.c_str(),
                listed.reason.c_str());
    }
    // Runs with `mu` released, so the callback may itself call capture_any_failed or
    // capture_error_list. It gets the local copy, because another thread's append could move the
    // list's elements. A file already listed returned above, so it is reported once.
    if (e.on_failure) e.on_failure(e.ctx, listed);
}

}  // namespace

void capture_failed(capture_error_log& e, const std::string& file, int err, const char* fallback) {
    failed(e, file, e.dir + "/" + file, err, fallback);
}

void capture_failed_at(capture_error_log& e, const std::string& path, int err,
                       const char* fallback) {
    failed(e, path, path, err, fallback);
}

bool capture_any_failed(capture_error_log& e) {
    std::lock_guard lock(e.mu);
    return !e.list.empty();
}

std::vector<capture_error> capture_error_list(capture_error_log& e) {
    std::lock_guard lock(e.mu);
    // The copy is made before the lock is released.
    return e.list;
}

}  // namespace sim
