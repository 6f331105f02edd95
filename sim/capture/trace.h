// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// trace.csv: every register access as it happens, with block and register
// names. The file ends on a whole row whatever happens to the run or the
// disk.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "sim/capture/capture_errors.h"
#include "sim/capture/capture_names.h"
#include "sim/capture/row_file.h"

namespace sim {

inline constexpr const char* TRACE_HEADER = "t_us,rw,addr,value,block,reg";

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
