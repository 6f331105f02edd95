// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/events.h"

#include <cstdio>
#include <string_view>

#include "sim/capture/csv.h"

namespace sim {

namespace {

// The fields after t_us, one for each column, quoted where they must be.
template <size_t N>
std::string row(const std::string_view (&fields)[N]) {
    static_assert(N == EVENTS_COLUMNS.size() - 1, "a field for every column after t_us");
    std::string line;
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) line += ',';
        first = false;
        csv_append(line, f);
    }
    return line;
}

// The row's line: its time in microseconds, then its fields.
void add(event_log& log, int64_t t_ns, event_side side, const std::string& fields) {
    std::string text = std::to_string(t_ns / 1000);
    text += ',';
    text += fields;
    text += '\n';
    std::lock_guard lock(log.mu);
    held_add(log.rows, t_ns, int(side), std::move(text));
}

std::string hex(unsigned v, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

void fail(event_log& log) {
    if (log.errors) capture_failed(*log.errors, EVENTS_FILE, log.out.file.error);
}

}  // namespace

void event_frame(event_log& log, int64_t t_ns, bool start_frame, int frame, uint64_t checksum,
                 int x, int y) {
    char sum[24];
    snprintf(sum, sizeof sum, "0x%016llX", static_cast<unsigned long long>(checksum));
    add(log, t_ns, event_side::video,
        row({start_frame ? "frame-start" : "frame", std::to_string(frame), sum, std::to_string(x),
             std::to_string(y), "", "", "", ""}));
}

void event_codec_write(event_log& log, int64_t t_ns, unsigned reg, unsigned value) {
    add(log, t_ns, event_side::audio,
        row({"codec", "", "", "", "", std::to_string(reg), hex(value, 3), "", ""}));
}

void event_codec_warning(event_log& log, int64_t t_ns, unsigned reg, unsigned value,
                         const std::string& why) {
    add(log, t_ns, event_side::audio,
        row({"codec-warning", "", "", "", "", std::to_string(reg), hex(value, 3), "", why}));
}

void event_codec_nack(event_log& log, int64_t t_ns, uint64_t byte, bool address) {
    const std::string what = "byte " + std::to_string(byte) + (address ? " (the address)" : "") +
                             " on the bus not acknowledged";
    add(log, t_ns, event_side::audio, row({"codec-nack", "", "", "", "", "", "", "", what}));
}

void event_fifo_clear(event_log& log, int64_t t_ns) {
    add(log, t_ns, event_side::audio, row({"fifo-clear", "", "", "", "", "", "", "", ""}));
}

void event_underrun(event_log& log, int64_t start_ns, int64_t length_ns) {
    add(log, start_ns, event_side::audio,
        row({"underrun", "", "", "", "", "", "", std::to_string(length_ns / 1000), ""}));
}

void event_pass_gap(event_log& log, int64_t start_ns, int64_t length_ns) {
    add(log, start_ns, event_side::audio,
        row({"pass-gap", "", "", "", "", "", "", std::to_string(length_ns / 1000), ""}));
}

void event_bus_error(event_log& log, int64_t t_ns, uint32_t value, const std::string& what) {
    add(log, t_ns, event_side::board,
        row({"bus-error", "", "", "", "", "", hex(value, 8), "", what}));
}

void event_guest_error(event_log& log, int64_t t_ns, const std::string& reg,
                       const std::string& value, const std::string& what) {
    add(log, t_ns, event_side::board, row({"guest-error", "", "", "", "", reg, value, "", what}));
}

void event_memdev_refusal(event_log& log, int64_t t_ns, const std::string& what) {
    add(log, t_ns, event_side::board, row({"memdev-refused", "", "", "", "", "", "", "", what}));
}

bool events_open(event_log& log, const std::string& dir, capture_error_log* errors) {
    log.errors = errors;
    log.out.late_side = int(event_side::audio);
    row_file& f = log.out.file;
    if (!row_file_open(f, dir + "/" + EVENTS_FILE)) return false;
    row_file_add(f, csv_header(EVENTS_COLUMNS) + "\n");
    if (!row_file_flush(f)) {
        errno = f.error;
        return false;
    }
    return true;
}

std::vector<event_row> events_take_before(event_log& log, int64_t before_ns) {
    return held_take_before(log.rows, before_ns);
}

void events_write(event_log& log, const std::vector<event_row>& rows, int64_t place_ns) {
    if (row_file_ok(log.out.file) && !ordered_write(log.out, rows, place_ns)) fail(log);
}

void events_close(event_log& log) {
    std::vector<event_row> rest;
    {
        std::lock_guard lock(log.mu);
        rest = held_take_before(log.rows, INT64_MAX);
    }
    events_write(log, rest);
    if (row_file_ok(log.out.file) && !row_file_close(log.out.file)) fail(log);
}

}  // namespace sim
