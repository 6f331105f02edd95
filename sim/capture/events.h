// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// events.csv: what happened on the board, one row per event, in board-time
// order (see ordered_rows.h: rows arrive out of order, and a dry spell's
// row is learned late). The board writes the rows that nothing can come
// before any more about once a board second (so the file survives a hard
// kill), and the rest at the end of the run. The file ends on a whole row
// whatever happens to the run or the disk.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/capture/capture_errors.h"
#include "sim/capture/capture_names.h"
#include "sim/capture/ordered_rows.h"

namespace sim {

// The columns of events.csv, in order: its header and the fields of every
// row are made from this list, and float-virtual-board(7) names the same
// (a test holds it to them).
inline constexpr std::array<std::string_view, 10> EVENTS_COLUMNS = {
    "t_us", "event", "frame", "checksum", "x", "y", "reg", "value", "length_us", "detail"};

enum class event_side { video = 0, audio = 1, board = 2 };

using event_row = held_row;

struct event_log {
    std::mutex mu;  // guards rows
    held_rows rows;
    ordered_file out;
    capture_error_log* errors = nullptr;
};

// A row's fields after t_us, one for each column, as a reader is to read
// them (event_add quotes them where they must be); those not given are
// empty.
struct event_fields {
    std::string_view event{}, frame{}, checksum{}, x{}, y{}, reg{}, value{}, length_us{}, detail{};
};
static_assert(sizeof(event_fields) == (EVENTS_COLUMNS.size() - 1) * sizeof(std::string_view),
              "a field for every column after t_us");

// A row at board time `t_ns`; `side` orders rows of the same time.
void event_add(event_log& log, int64_t t_ns, event_side side, const event_fields& f);

// Makes `dir`/events.csv with its header line; false, with errno set, when
// it cannot be made.
bool events_open(event_log& log, const std::string& dir, capture_error_log* errors);
// Takes out, in order, the rows before board time `before_ns`. The caller
// holds log.mu.
std::vector<event_row> events_take_before(event_log& log, int64_t before_ns);
// Writes rows taken out and pushes them to the file; with `place_ns`, keeps
// a place there for a row that may still come (ordered_write).
void events_write(event_log& log, const std::vector<event_row>& rows, int64_t place_ns = INT64_MIN);
// Writes every row still held and closes the file.
void events_close(event_log& log);

}  // namespace sim
