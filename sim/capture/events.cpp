// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/events.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "sim/capture/csv.h"

namespace sim {

namespace {

// The nine fields after t_us, quoted where they must be.
std::string row(std::initializer_list<std::string_view> fields) {
    std::string line;
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) line += ',';
        first = false;
        csv_append(line, f);
    }
    return line;
}

void add(event_log& log, int64_t t_ns, event_side side, std::string fields) {
    std::lock_guard lock(log.mu);
    log.rows.push_back({t_ns, side, log.seq++, std::move(fields)});
}

std::string hex(unsigned v, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

bool before(const event_row& a, const event_row& b) {
    if (a.t_ns != b.t_ns) return a.t_ns < b.t_ns;
    if (a.side != b.side) return a.side < b.side;
    return a.seq < b.seq;
}

void fail(event_log& log) {
    if (log.errors) capture_failed(*log.errors, EVENTS_FILE, log.file.error);
}

std::string line(const event_row& r) {
    std::string text = std::to_string(r.t_ns / 1000);
    text += ',';
    text += r.fields;
    text += '\n';
    return text;
}

// Whether `r` goes after the row last written.
bool in_order(const event_log& log, const event_row& r) {
    if (!log.any_written || r.t_ns != log.last_t_ns)
        return !log.any_written || r.t_ns > log.last_t_ns;
    return r.side >= log.last_side;
}

// The place kept goes before the first row written after its time (rows of
// the video side at that very time go before it, those of the board after).
bool after_place(const event_log& log, const event_row& r) {
    return r.t_ns > log.place_ns || (r.t_ns == log.place_ns && r.side > event_side::audio);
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
    if (!row_file_open(log.file, dir + "/" + EVENTS_FILE)) return false;
    row_file_add(log.file, std::string(EVENTS_HEADER) + "\n");
    if (!row_file_flush(log.file)) {
        errno = log.file.error;
        return false;
    }
    return true;
}

std::vector<event_row> events_take_before(event_log& log, int64_t before_ns) {
    std::sort(log.rows.begin(), log.rows.end(), before);
    const auto end = std::partition_point(log.rows.begin(), log.rows.end(),
                                          [&](const event_row& r) { return r.t_ns < before_ns; });
    std::vector<event_row> taken(std::make_move_iterator(log.rows.begin()),
                                 std::make_move_iterator(end));
    log.rows.erase(log.rows.begin(), end);
    return taken;
}

void events_write(event_log& log, const std::vector<event_row>& rows, int64_t place_ns) {
    if (!row_file_ok(log.file)) return;
    // A new place is kept from the first row in order on: a row it was
    // kept for comes first, at an earlier place.
    auto keep_place = [&] {
        if (place_ns == INT64_MIN || place_ns == log.place_ns) return;
        log.place_ns = place_ns;
        log.place_found = false;
        place_ns = INT64_MIN;
    };
    for (const auto& r : rows) {
        if (!in_order(log, r)) {
            // The row a place was kept for: it goes there, and the rows after
            // it move along.
            const uint64_t at =
                log.place_found ? log.place_at : log.file.written + log.file.pending.size();
            log.place_ns = INT64_MIN;
            log.place_found = false;
            if (!row_file_insert(log.file, at, line(r))) return fail(log);
            continue;
        }
        keep_place();
        if (log.place_ns != INT64_MIN && !log.place_found && after_place(log, r)) {
            log.place_at = log.file.written + log.file.pending.size();
            log.place_found = true;
        }
        row_file_add(log.file, line(r));
        log.any_written = true;
        log.last_t_ns = r.t_ns;
        log.last_side = r.side;
    }
    keep_place();
    if (!row_file_flush(log.file)) fail(log);
}

void events_close(event_log& log) {
    std::vector<event_row> rest;
    {
        std::lock_guard lock(log.mu);
        std::sort(log.rows.begin(), log.rows.end(), before);
        rest.swap(log.rows);
    }
    events_write(log, rest);
    if (row_file_ok(log.file) && !row_file_close(log.file)) fail(log);
}

}  // namespace sim
