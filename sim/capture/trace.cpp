// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/trace.h"

#include <cerrno>

#include "sim/capture/csv.h"

namespace sim {

namespace {

// The trace stops at its first failed write; the run goes on.
void fail(trace_log& t) {
    const int err = errno;
    t.file.reset();
    if (t.errors) capture_failed(*t.errors, TRACE_FILE, err);
}

}  // namespace

bool trace_open(trace_log& t, const std::string& dir, capture_error_log* errors) {
    t.errors = errors;
    t.file.reset(fopen((dir + "/" + TRACE_FILE).c_str(), "w"));
    if (!t.file) return false;
    setvbuf(t.file.get(), nullptr, _IOFBF, 1 << 20);
    fprintf(t.file.get(), "%s\n", TRACE_HEADER);
    return true;
}

void trace_access(trace_log& t, int64_t t_ns, bool is_write, uint32_t addr, uint32_t value,
                  std::string_view block, std::string_view reg) {
    std::lock_guard lock(t.mu);
    if (!t.file) return;
    // The names are plain words; quoting is there for the day one is not.
    std::string quoted_block, quoted_reg;
    if (csv_needs_quotes(block)) block = quoted_block = csv_field(block);
    if (csv_needs_quotes(reg)) reg = quoted_reg = csv_field(reg);
    if (fprintf(t.file.get(), "%lld.%03lld,%c,0x%08X,0x%08X,%.*s,%.*s\n",
                static_cast<long long>(t_ns / 1000), static_cast<long long>(t_ns % 1000),
                is_write ? 'W' : 'R', addr, value, int(block.size()), block.data(), int(reg.size()),
                reg.data()) < 0)
        fail(t);
}

void trace_flush(trace_log& t) {
    std::lock_guard lock(t.mu);
    if (t.file && fflush(t.file.get()) != 0) fail(t);
}

void trace_close(trace_log& t) {
    std::lock_guard lock(t.mu);
    if (t.file && !file_close_checked(t.file)) fail(t);
}

}  // namespace sim
