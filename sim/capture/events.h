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

void event_frame(event_log& log, int64_t t_ns, bool start_frame, int frame, uint64_t checksum,
                 int x, int y);
void event_codec_write(event_log& log, int64_t t_ns, unsigned reg, unsigned value);
void event_codec_warning(event_log& log, int64_t t_ns, unsigned reg, unsigned value,
                         const std::string& why);
// The `byte`th byte on the codec's I2C bus was not acknowledged (`address`:
// the one that names the device).
void event_codec_nack(event_log& log, int64_t t_ns, uint64_t byte, bool address);
void event_fifo_clear(event_log& log, int64_t t_ns);
// A dry spell of the DAC while a stream plays, and the pause between two
// passes of a player (the FIFO ran dry while its feeder paused).
void event_underrun(event_log& log, int64_t start_ns, int64_t length_ns);
void event_pass_gap(event_log& log, int64_t start_ns, int64_t length_ns);
void event_bus_error(event_log& log, int64_t t_ns, uint32_t value, const std::string& what);
// A guest driver's wrong access: `reg` names the offset, `value` what was
// written (empty for a read), `what` the block, access and fault.
void event_guest_error(event_log& log, int64_t t_ns, const std::string& reg,
                       const std::string& value, const std::string& what);
void event_memdev_refusal(event_log& log, int64_t t_ns, const std::string& what);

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
