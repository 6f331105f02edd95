// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/ordered_rows.h"

namespace sim {

namespace {

bool before(const held_row& a, const held_row& b) {
    if (a.t_ns != b.t_ns) return a.t_ns < b.t_ns;
    if (a.side != b.side) return a.side < b.side;
    return a.seq < b.seq;
}

// Whether `r` goes after the row last written.
bool in_order(const ordered_file& f, const held_row& r) {
    if (!f.any_written || r.t_ns != f.last_t_ns) return !f.any_written || r.t_ns > f.last_t_ns;
    return r.side >= f.last_side;
}

// The place kept goes before the first row written after its time (rows of
// a side before the late row's at that very time go before it).
bool after_place(const ordered_file& f, const held_row& r) {
    return r.t_ns > f.place_ns || (r.t_ns == f.place_ns && r.side > f.late_side);
}

}  // namespace

void held_add(held_rows& h, int64_t t_ns, int side, std::string text) {
    h.rows.push_back({t_ns, side, h.seq++, std::move(text)});
}

std::vector<held_row> held_take_before(held_rows& h, int64_t before_ns) {
    std::sort(h.rows.begin(), h.rows.end(), before);
    const auto end =
        before_ns == INT64_MAX
            ? h.rows.end()
            : std::partition_point(h.rows.begin(), h.rows.end(),
                                   [&](const held_row& r) { return r.t_ns < before_ns; });
    std::vector<held_row> taken(std::make_move_iterator(h.rows.begin()),
                                std::make_move_iterator(end));
    h.rows.erase(h.rows.begin(), end);
    return taken;
}

bool ordered_write(ordered_file& f, const std::vector<held_row>& rows, int64_t place_ns) {
    if (!row_file_ok(f.file)) return false;
    // A new place is kept from the first row in order on: a row it was
    // kept for comes first, at an earlier place.
    auto keep_place = [&] {
        if (place_ns == INT64_MIN || place_ns == f.place_ns) return;
        f.place_ns = place_ns;
        f.place_found = false;
        place_ns = INT64_MIN;
    };
    for (const auto& r : rows) {
        if (!in_order(f, r)) {
            // A row learned late: it goes to the place kept, and the rows
            // after it move along. Another for the same place goes after it.
            const uint64_t end = f.file.written + f.file.pending.size();
            const uint64_t at = f.place_found ? f.place_at : end;
            if (!row_file_insert(f.file, at, r.text)) return false;
            if (f.place_found) f.place_at += r.text.size();
            continue;
        }
        keep_place();
        if (f.place_ns != INT64_MIN && !f.place_found && after_place(f, r)) {
            f.place_at = f.file.written + f.file.pending.size();
            f.place_found = true;
        }
        row_file_add(f.file, r.text);
        f.any_written = true;
        f.last_t_ns = r.t_ns;
        f.last_side = r.side;
    }
    keep_place();
    return row_file_flush(f.file);
}

}  // namespace sim
