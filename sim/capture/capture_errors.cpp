// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/capture_errors.h"

#include <cstdio>
#include <cstring>

namespace sim {

void capture_failed(capture_error_log& e, const std::string& file, int err, const char* fallback) {
    std::lock_guard lock(e.mu);
    for (const auto& known : e.list)
        if (known.file == file) return;
    const std::string reason = err != 0 ? strerror(err) : fallback;
    e.list.push_back({file, reason});
    fprintf(stderr, "virtual board: cannot write %s/%s: %s\n", e.dir.c_str(), file.c_str(),
            reason.c_str());
}

bool capture_any_failed(capture_error_log& e) {
    std::lock_guard lock(e.mu);
    return !e.list.empty();
}

std::vector<capture_error> capture_error_list(capture_error_log& e) {
    std::lock_guard lock(e.mu);
    return e.list;
}

}  // namespace sim
