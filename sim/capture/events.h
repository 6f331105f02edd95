// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// events.csv: what happened on the board, one row per event, in board-time
// order. Each thread has its own clock with fast pacing, so rows arrive out
// of order; they are held and written sorted by time, then by side, then
// in the order they came. The board writes the rows that nothing can come
// before any more about once a board second (so the file survives a hard
// kill), and the rest at the end of the run. The file ends on a whole row
// whatever happens to the run or the disk.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/capture/capture_errors.h"
#include "sim/capture/capture_names.h"
#include "sim/capture/row_file.h"

namespace sim {

inline constexpr const char* EVENTS_HEADER =
    "t_us,event,frame,checksum,x,y,reg,value,length_us,detail";

enum class event_side { video = 0, audio = 1, board = 2 };

struct event_row {
    int64_t t_ns;
    event_side side;
    uint64_t seq;
    std::string fields;  // everything after t_us, quoted as CSV
};

struct event_log {
    std::mutex mu;                // guards rows and seq
    std::vector<event_row> rows;  // not yet written
    uint64_t seq = 0;
    // Written by one thread at a time: the board's beat or the run's end.
    row_file file;
    capture_error_log* errors = nullptr;
    bool any_written = false;
    int64_t last_t_ns = INT64_MIN;  // of the last row written
    event_side last_side = event_side::video;
    // The place kept for a row that may still come before rows written
    // after it (see events_settle): its time and where in the file it goes.
    int64_t place_ns = INT64_MIN;
    uint64_t place_at = 0;
    bool place_found = false;
};

// A dry spell of the DAC is reported when it ends, with its start as its
// time: the rows after its start wait for it, but not for longer than this.
// After that they are written and a place in the file is kept for its row,
// which is put there should it come (moving the rows after it along).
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

void event_frame(event_log& log, int64_t t_ns, bool start_frame, int frame, uint64_t checksum,
                 int x, int y);
void event_codec_write(event_log& log, int64_t t_ns, unsigned reg, unsigned value);
void event_codec_warning(event_log& log, int64_t t_ns, unsigned reg, unsigned value,
                         const std::string& why);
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
// a place there for a row that may still come (events_settle).
void events_write(event_log& log, const std::vector<event_row>& rows, int64_t place_ns = INT64_MIN);
// Writes every row still held and closes the file.
void events_close(event_log& log);

}  // namespace sim
