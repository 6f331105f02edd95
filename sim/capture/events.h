#pragma once
// events.csv: what happened on the board, one row per event, in board-time
// order. Rows are kept until the end of the run and then written sorted, so
// that with fast pacing the video and the audio thread's rows (each thread
// has its own clock) still come out in one deterministic order.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

inline constexpr const char* EVENTS_HEADER =
    "t_us,event,frame,crc32,x,y,reg,value,length_us,detail";

enum class event_side { video = 0, audio = 1, board = 2 };

struct event_row {
    int64_t t_ns;
    event_side side;
    uint64_t seq;
    std::string fields;  // everything after t_us
};

struct event_log {
    std::mutex mu;
    std::vector<event_row> rows;
    uint64_t seq = 0;
};

void event_frame(event_log& log, int64_t t_ns, bool start_frame, int frame, uint32_t crc, int x,
                 int y);
void event_codec_write(event_log& log, int64_t t_ns, unsigned reg, unsigned value);
void event_codec_warning(event_log& log, int64_t t_ns, unsigned reg, unsigned value,
                         const std::string& why);
void event_fifo_clear(event_log& log, int64_t t_ns);
void event_underrun(event_log& log, int64_t start_ns, int64_t length_ns);
void event_bus_error(event_log& log, int64_t t_ns, uint32_t value, const std::string& what);
// A guest driver's wrong access: `reg` names the offset, `value` what was
// written (empty for a read), `what` the block, access and fault.
void event_guest_error(event_log& log, int64_t t_ns, const std::string& reg,
                       const std::string& value, const std::string& what);
void event_memdev_refusal(event_log& log, int64_t t_ns, const std::string& what);

bool events_write(event_log& log, const std::string& path);

}  // namespace sim
