// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "sim/capture/capture_file.h"
#include "sim/capture/capture_names.h"

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// The library writes every name and value; the layout stays the one the
// file has always had (one member a line, arrays on one line, board time
// to the microsecond), which people and scripts read line by line.
// Text that is not UTF-8 is written with replacement characters rather
// than refused.
std::string dumped(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string value_text(const json& v) {
    if (v.is_number_float()) {
        char text[48];
        snprintf(text, sizeof text, "%.6f", v.get<double>());
        return text;
    }
    if (!v.is_array()) return dumped(v);
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + dumped(v[i]);
    return out + "]";
}

// All of `text` at `at`. A write that takes less than it was given has hit
// the end of the room on the disk, and says so itself only at the next
// call: errno is then that call's, not one left from long before.
bool write_at(int fd, std::string_view text, off_t at) {
    while (!text.empty()) {
        errno = 0;
        const ssize_t n = pwrite(fd, text.data(), text.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno == 0) errno = ENOSPC;
            return false;
        }
        text.remove_prefix(size_t(n));
        at += n;
    }
    return true;
}

json error_list(const run_summary& s) {
    json errors = json::array();
    for (const auto& e : s.capture_errors)
        errors.push_back({{"file", e.file}, {"error", e.reason}});
    return errors;
}

// A key of summary.json and its value; null leaves the key out.
struct summary_key {
    std::string_view name;
    json (*value)(const run_summary& s);
};

// The keys in the file's order: the writer and float-virtual-board(7)'s
// FILES section go by this list (a test holds the page to it).
constexpr std::array kSummaryKeys{
    summary_key{"pictures_shown", [](const run_summary& s) { return json(s.pictures_shown); }},
    summary_key{"sample_pairs", [](const run_summary& s) { return json(s.sample_pairs); }},
    summary_key{"underruns", [](const run_summary& s) { return json(s.underruns); }},
    summary_key{"pass_gaps", [](const run_summary& s) { return json(s.pass_gaps); }},
    summary_key{"pass_gap_ms", [](const run_summary& s) { return json(s.pass_gap_ms); }},
    summary_key{"overruns", [](const run_summary& s) { return json(s.overruns); }},
    summary_key{"bus_errors", [](const run_summary& s) { return json(s.bus_errors); }},
    summary_key{"guest_errors", [](const run_summary& s) { return json(s.guest_errors); }},
    summary_key{"board_seconds",
                [](const run_summary& s) {
                    return json(std::isfinite(s.board_seconds) ? s.board_seconds : 0.0);
                }},
    summary_key{"dac_lag_max_ms", [](const run_summary& s) { return json(s.dac_lag_max_ms); }},
    summary_key{"codec_registers", [](const run_summary& s) { return json(s.codec_registers); }},
    summary_key{"dac_rate", [](const run_summary& s) { return json(s.dac_rate); }},
    summary_key{"end", [](const run_summary& s) { return json(s.end); }},
    summary_key{"signal",
                [](const run_summary& s) { return s.signal.empty() ? json() : json(s.signal); }},
    summary_key{"exit_status", [](const run_summary& s) { return json(s.exit_status); }},
    summary_key{"pace", [](const run_summary& s) { return json(s.pace); }},
    summary_key{"wav_files", [](const run_summary& s) { return json(s.wav_files); }},
    summary_key{"snapshots", [](const run_summary& s) { return json(s.snapshots); }},
    summary_key{"key_snapshots", [](const run_summary& s) { return json(s.key_snapshots); }},
    summary_key{"capture_errors", error_list},
};

json summary_json(const run_summary& s) {
    json j;
    for (const summary_key& k : kSummaryKeys) {
        json v = k.value(s);
        if (!v.is_null()) j[std::string(k.name)] = std::move(v);
    }
    return j;
}

}  // namespace

std::vector<std::string_view> summary_key_names() {
    std::vector<std::string_view> names;
    for (const summary_key& k : kSummaryKeys) names.push_back(k.name);
    return names;
}

std::string summary_text(const run_summary& s) {
    const json j = summary_json(s);
    std::string out = "{\n";
    size_t i = 0;
    for (const auto& [key, value] : j.items()) {
        out += "  " + dumped(json(key)) + ": " + value_text(value);
        out += ++i < j.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

bool summary_reserve(summary_room& room, const std::string& path) {
    room.part = path + PART_SUFFIX;
    room.fd = open(room.part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (room.fd < 0) return false;
    // Written, not only asked for, so that the blocks are the file's.
    const std::string spaces(SUMMARY_ROOM_BYTES, ' ');
    if (!write_at(room.fd, spaces, 0)) {
        const int err = errno;
        summary_release(room);
        errno = err;
        return false;
    }
    return true;
}

void summary_release(summary_room& room) {
    if (room.fd < 0) return;
    close(room.fd);
    unlink(room.part.c_str());
    room.fd = -1;
}

namespace {

bool write_into_room(summary_room& room, const std::string& path, const std::string& text) {
    return write_at(room.fd, text, 0) && ftruncate(room.fd, off_t(text.size())) == 0 &&
           close(std::exchange(room.fd, -1)) == 0 && rename(room.part.c_str(), path.c_str()) == 0;
}

}  // namespace

bool summary_write(const std::string& path, const run_summary& s, summary_room* room) {
    const std::string text = summary_text(s);
    if (room && room->fd >= 0) {
        const bool ok = write_into_room(*room, path, text);
        const int err = errno;
        if (room->fd >= 0) close(std::exchange(room->fd, -1));
        if (!ok) {
            unlink(room->part.c_str());
            unlink(path.c_str());
        }
        errno = err;
        return ok;
    }
    file_ptr f(fopen(path.c_str(), "w"));
    if (!f) return false;
    const bool ok =
        fwrite(text.data(), 1, text.size(), f.get()) == text.size() && file_close_checked(f);
    const int err = errno;
    f.reset();
    // Half a summary would mislead: none at all says the run did not end well.
    if (!ok) remove(path.c_str());
    errno = err;
    return ok;
}

}  // namespace sim
