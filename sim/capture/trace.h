// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// trace.csv: every register access as it happens, with block and register
// names. The file ends on a whole row whatever happens to the run or the
// disk.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "sim/capture/capture_errors.h"
#include "sim/capture/capture_names.h"
#include "sim/capture/row_file.h"

namespace sim {

// The columns of trace.csv, in order: its header is made from this list,
// and float-virtual-board(7) names the same (a test holds it to them).
inline constexpr std::array<std::string_view, 6> TRACE_COLUMNS = {"t_us",  "rw",    "addr",
                                                                  "value", "block", "reg"};

struct trace_log {
    std::mutex mu;
    row_file file;
    capture_error_log* errors = nullptr;
};

// Makes `dir`/trace.csv; false, with errno set, when it cannot be made.
bool trace_open(trace_log& t, const std::string& dir, capture_error_log* errors);
void trace_access(trace_log& t, int64_t t_ns, bool is_write, uint32_t addr, uint32_t value,
                  std::string_view block, std::string_view reg);
// Pushes what is buffered to the file (the board's beat).
void trace_flush(trace_log& t);
void trace_close(trace_log& t);

}  // namespace sim
