// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/events.h"

#include <string_view>

#include "sim/capture/csv.h"

namespace sim {

namespace {

// Turns board events into CSV lines, holds them in memory under the log's lock, and writes them
// out in time order. Rows go in through event_add, come out through events_take_before, and reach
// the file through events_write, which takes no lock itself. Write and close failures go to the
// error log given at opening, if any.
void fail(event_log& log) {
    if (log.errors) capture_failed(*log.errors, EVENTS_FILE, log.out.file.error);
}

}  // namespace

// The row's line: its time in microseconds, then its fields.
void event_add(event_log& log, int64_t t_ns, event_side side, const event_fields& f) {
    // Whole microseconds only: 1999 ns prints as 1, while sorting still uses the full t_ns.
    std::string text = std::to_string(t_ns / 1000);
    for (std::string_view field :
         {f.event, f.frame, f.checksum, f.x, f.y, f.reg, f.value, f.length_us, f.detail}) {
        text += ',';
        csv_append(text, field);
    }
    text += '\n';
    std::lock_guard lock(log.mu);
    held_add(log.rows, t_ns, int(side), std::move(text));
}

bool events_open(event_log& log, const std::string& dir, capture_error_log* errors) {
    log.errors = errors;
    // At equal times a late audio row goes after video rows and before board rows.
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
