// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The rows of a capture in board-time order: events.csv and the timeline
// both go by this one rule. Each thread has its own clock with fast pacing,
// so rows arrive out of order; they are held and written sorted by time,
// then by side, then in the order they came, once nothing can come before
// them (events_settle says when).
//
// One kind of row is learned late: a dry spell of the DAC is known when it
// ends, and its row goes at its start. The rows after its start wait for
// it, but not for longer than EVENTS_LATE_WAIT_NS; after that they are
// written and a place in the file is kept for its row, which is put there
// should it come (moving the rows after it along).

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/capture/row_file.h"

namespace sim {

struct held_row {
    int64_t t_ns;
    int side;  // orders rows of the same time
    uint64_t seq;
    std::string text;  // the whole line, as it goes in the file
};

// Rows not yet written; guarded by its capture's lock.
struct held_rows {
    std::vector<held_row> rows;
    uint64_t seq = 0;
};

inline constexpr int64_t EVENTS_LATE_WAIT_NS = 500000000;

struct events_settled {
    int64_t before_ns;             // rows before this time may be written
    int64_t place_ns = INT64_MIN;  // a row may still come here, or INT64_MIN
};

// What may be written when no thread can add a row before `clocks_ns` and a
// row may still come at `late_from_ns` (INT64_MAX: none can).
inline events_settled events_settle(int64_t clocks_ns, int64_t late_from_ns) {
    if (clocks_ns != INT64_MIN && late_from_ns < clocks_ns &&
        uint64_t(clocks_ns) - uint64_t(late_from_ns) > uint64_t(EVENTS_LATE_WAIT_NS))
        return {clocks_ns, late_from_ns};
    return {std::min(clocks_ns, late_from_ns)};
}

void held_add(held_rows& h, int64_t t_ns, int side, std::string text);
// Takes out, in order, the rows before board time `before_ns` (INT64_MAX:
// all of them).
std::vector<held_row> held_take_before(held_rows& h, int64_t before_ns);

// The file the rows go to, with what the place kept needs. Written by one
// thread at a time: the board's beat or the run's end.
struct ordered_file {
    row_file file;
    int late_side = 0;  // the side of the row learned late
    bool any_written = false;
    int64_t last_t_ns = INT64_MIN;  // of the last row written
    int last_side = 0;
    // The place kept for a row that may still come before rows written
    // after it: its time and where in the file it goes.
    int64_t place_ns = INT64_MIN;
    uint64_t place_at = 0;
    bool place_found = false;
};

// Writes rows taken out and pushes them to the file; with `place_ns`, keeps
// a place there for a row that may still come (events_settle). False once
// the file has failed.
bool ordered_write(ordered_file& f, const std::vector<held_row>& rows,
                   int64_t place_ns = INT64_MIN);

}  // namespace sim
