// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/trace.h"

#include <cerrno>
#include <cstdio>

#include "sim/capture/csv.h"

namespace sim {

namespace {

// The trace stops at its first failed write; the run goes on.
void fail(trace_log& t) {
    if (t.errors) capture_failed(*t.errors, TRACE_FILE, t.file.error);
}

}  // namespace

// Takes no lock, so it must finish before another thread can reach the log.
bool trace_open(trace_log& t, const std::string& dir, capture_error_log* errors) {
    t.errors = errors;
    if (!row_file_open(t.file, dir + "/" + TRACE_FILE)) return false;
    row_file_add(t.file, csv_header(TRACE_COLUMNS) + "\n");
    return true;
}

void trace_access(trace_log& t, int64_t t_ns, bool is_write, uint32_t addr, uint32_t value,
                  std::string_view block, std::string_view reg) {
    std::lock_guard lock(t.mu);
    // A row that comes after a failed write ends here, and so does not report the failure again.
    if (!row_file_ok(t.file)) return;
    // The names are plain words; quoting is there for the day one is not.
    std::string quoted_block, quoted_reg;
    // The quoted text lives in strings declared outside the if, since block and reg only view it
    // until the row is formatted.
    if (csv_needs_quotes(block)) block = quoted_block = csv_field(block);
    if (csv_needs_quotes(reg)) reg = quoted_reg = csv_field(reg);
    static_assert(TRACE_COLUMNS.size() == 6, "the row below writes a field for each column");
    char row[256];
    // Integer arithmetic turns nanoseconds into microseconds with three decimals: 1234567 gives
    // 1234.567. The names go by length, as a string_view need not end in a zero byte.
    const int n = snprintf(row, sizeof row, "%lld.%03lld,%c,0x%08X,0x%08X,%.*s,%.*s\n",
                           static_cast<long long>(t_ns / 1000), static_cast<long long>(t_ns % 1000),
                           is_write ? 'W' : 'R', addr, value, int(block.size()), block.data(),
                           int(reg.size()), reg.data());
    // snprintf returns the length the row needed, so one of 256 characters or more is left out
    // whole rather than cut.
    if (n > 0 && size_t(n) < sizeof row) row_file_add(t.file, std::string_view(row, size_t(n)));
    if (!row_file_ok(t.file)) fail(t);
}

void trace_flush(trace_log& t) {
    std::lock_guard lock(t.mu);
    if (row_file_ok(t.file) && !row_file_flush(t.file)) fail(t);
}

void trace_close(trace_log& t) {
    std::lock_guard lock(t.mu);
    if (row_file_ok(t.file) && !row_file_close(t.file)) fail(t);
}

}  // namespace sim
