// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Captures that could not be written. The first failure of each file prints
// one line on standard error, "virtual board: cannot write DIR/FILE: REASON";
// the run goes on without that file, summary.json lists it and the process
// ends with status 74 (EX_IOERR) where it would have ended with 0.

#include <mutex>
#include <string>
#include <vector>

namespace sim {

inline constexpr int CAPTURE_ERROR_STATUS = 74;  // EX_IOERR

struct capture_error {
    std::string file;    // within the capture folder, as summary.json names it
    std::string reason;  // the system's words for it
};

struct capture_error_log {
    std::mutex mu;
    std::string dir;  // the capture folder, for the message
    std::vector<capture_error> list;
    // Told of each failure once it is listed (the timeline shows it).
    void (*on_failure)(void* ctx, const capture_error& e) = nullptr;
    void* ctx = nullptr;
};

// `err` is the errno of the failed call; 0 when the failing library left
// none, and `fallback` then says what went wrong.
void capture_failed(capture_error_log& e, const std::string& file, int err,
                    const char* fallback = "write error");
// The same for a file outside the capture folder, named by `path`.
void capture_failed_at(capture_error_log& e, const std::string& path, int err,
                       const char* fallback = "write error");
bool capture_any_failed(capture_error_log& e);
std::vector<capture_error> capture_error_list(capture_error_log& e);

}  // namespace sim
