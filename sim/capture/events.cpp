#include "sim/capture/events.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace sim {

namespace {

void add(event_log& log, int64_t t_ns, event_side side, std::string fields) {
    std::lock_guard lock(log.mu);
    log.rows.push_back({t_ns, side, log.seq++, std::move(fields)});
}

std::string hex(unsigned v, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

// Details are free text in the last column; commas would shift it.
std::string clean(std::string s) {
    std::replace(s.begin(), s.end(), ',', ';');
    return s;
}

struct file_closer {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

void event_frame(event_log& log, int64_t t_ns, bool start_frame, int frame, uint32_t crc, int x,
                 int y) {
    char text[96];
    snprintf(text, sizeof text, "%s,%d,0x%08X,%d,%d,,,,", start_frame ? "frame-start" : "frame",
             frame, crc, x, y);
    add(log, t_ns, event_side::video, text);
}

void event_codec_write(event_log& log, int64_t t_ns, unsigned reg, unsigned value) {
    add(log, t_ns, event_side::audio,
        "codec,,,,," + std::to_string(reg) + "," + hex(value, 3) + ",,");
}

void event_codec_warning(event_log& log, int64_t t_ns, unsigned reg, unsigned value,
                         const std::string& why) {
    add(log, t_ns, event_side::audio,
        "codec-warning,,,,," + std::to_string(reg) + "," + hex(value, 3) + ",," + clean(why));
}

void event_fifo_clear(event_log& log, int64_t t_ns) {
    add(log, t_ns, event_side::audio, "fifo-clear,,,,,,,,");
}

void event_underrun(event_log& log, int64_t start_ns, int64_t length_ns) {
    add(log, start_ns, event_side::audio,
        "underrun,,,,,,," + std::to_string(length_ns / 1000) + ",");
}

void event_bus_error(event_log& log, int64_t t_ns, uint32_t value, const std::string& what) {
    add(log, t_ns, event_side::board, "bus-error,,,,,," + hex(value, 8) + ",," + clean(what));
}

void event_guest_error(event_log& log, int64_t t_ns, const std::string& reg,
                       const std::string& value, const std::string& what) {
    add(log, t_ns, event_side::board, "guest-error,,,,," + reg + "," + value + ",," + clean(what));
}

void event_memdev_refusal(event_log& log, int64_t t_ns, const std::string& what) {
    add(log, t_ns, event_side::board, "memdev-refused,,,,,,,," + clean(what));
}

bool events_write(event_log& log, const std::string& path) {
    std::lock_guard lock(log.mu);
    std::stable_sort(log.rows.begin(), log.rows.end(), [](const event_row& a, const event_row& b) {
        if (a.t_ns != b.t_ns) return a.t_ns < b.t_ns;
        return a.side < b.side;
    });
    std::unique_ptr<FILE, file_closer> f(fopen(path.c_str(), "w"));
    if (!f) return false;
    fprintf(f.get(), "%s\n", EVENTS_HEADER);
    for (const auto& r : log.rows)
        fprintf(f.get(), "%lld,%s\n", static_cast<long long>(r.t_ns / 1000), r.fields.c_str());
    return fflush(f.get()) == 0;
}

}  // namespace sim
