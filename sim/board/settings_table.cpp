// SPDX-License-Identifier: GPL-2.0-or-later
// The rows of the virtual board's settings and faults, with the parsers of
// their values.

#include "sim/board/settings_table.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sim {

namespace {

bool parse_uint(std::string_view s, uint64_t lo, uint64_t hi, uint64_t* out) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return false;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parse_uint32(std::string_view s, uint32_t lo, uint32_t hi, uint32_t* out) {
    uint64_t v = 0;
    if (!parse_uint(s, lo, hi, &v)) return false;
    *out = uint32_t(v);
    return true;
}

bool parse_seconds(std::string_view s, double* out) {
    // from_chars for double is in libstdc++ 11+, but strtod keeps "1e3" etc. too.
    if (s.empty() || s.size() > 32) return false;
    std::string text(s);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > 1e6) return false;
    *out = v;
    return true;
}

bool parse_flag(std::string_view s, bool* out) {
    if (s == "0") return *out = false, true;
    if (s == "1") return *out = true, true;
    return false;
}

// WIDTHxHEIGHT of the live window.
bool parse_size(std::string_view s, board_settings& out) {
    const size_t x = s.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string_view::npos || !parse_uint(s.substr(0, x), 64, 7680, &w) ||
        !parse_uint(s.substr(x + 1), 36, 4320, &h))
        return false;
    out.view_width = int(w);
    out.view_height = int(h);
    return true;
}

bool parse_view(std::string_view v, board_settings& s) {
    if (v == "none") {
        s.view = live_choice::off;
    } else if (v == "window" || (v.starts_with("window:") && parse_size(v.substr(7), s))) {
        s.view = live_choice::on;
    } else {
        return false;
    }
    return true;
}

constexpr std::array kFaults{
    board_fault{{"open", "opening the memory device fails"},
                [](board_faults& f, uint64_t) { f.open = true; }},
    board_fault{{"mmap", "mapping the register window fails"},
                [](board_faults& f, uint64_t) { f.mmap = true; }},
    board_fault{{"axi-mmap", "mapping the frame-buffer window fails"},
                [](board_faults& f, uint64_t) { f.axi_mmap = true; }},
    board_fault{{"munmap", "unmapping a window fails"},
                [](board_faults& f, uint64_t) { f.munmap = true; }},
    board_fault{{"thread", "the video thread cannot be created"},
                [](board_faults& f, uint64_t) { f.thread = true; }},
    board_fault{{"i2c-nack", "the codec never acknowledges"},
                [](board_faults& f, uint64_t) { f.i2c_nack_from = 1; }},
    board_fault{{"i2c-nack@N", "the codec stops acknowledging from the Nth byte on the bus"},
                [](board_faults& f, uint64_t n) { f.i2c_nack_from = n; }},
    board_fault{{"i2c-nack-once@N", "the codec misses the Nth byte only"},
                [](board_faults& f, uint64_t n) { f.i2c_nack_once = n; }},
    board_fault{{"i2c-busy", "the I2C master stays busy"},
                [](board_faults& f, uint64_t) { f.i2c_busy = true; }},
    board_fault{{"fifo-full", "the sample FIFO never drains"},
                [](board_faults& f, uint64_t) { f.fifo_full = true; }},
};

bool take_fault(std::string_view name, board_faults& f) {
    constexpr std::string_view counted = "@N";
    for (const board_fault& row : kFaults) {
        const std::string_view item = row.help.item;
        if (!item.ends_with(counted)) {
            if (item != name) continue;
            row.take(f, 0);
            return true;
        }
        const std::string_view prefix = item.substr(0, item.size() - 1);
        uint64_t n = 0;
        if (name.starts_with(prefix) &&
            parse_uint(name.substr(prefix.size()), 1, UINT64_MAX / 2, &n)) {
            row.take(f, n);
            return true;
        }
    }
    return false;
}

std::string fault_names() {
    std::string names;
    for (const board_fault& row : kFaults) {
        if (!names.empty()) names += ", ";
        names += row.help.item;
    }
    return names;
}

// Faults combine with '+'.
bool take_faults(std::string_view value, board_settings& s, std::string& why) {
    for (;;) {
        const size_t plus = value.find('+');
        const std::string_view name = value.substr(0, plus);
        if (!take_fault(name, s.fault)) {
            why = "unknown fault '" + std::string(name) + "' (" + fault_names() + ")";
            return false;
        }
        if (plus == std::string_view::npos) return true;
        value.remove_prefix(plus + 1);
    }
}

// The order of the rows is the order of FLOAT_BOARD=help and of the pages.
constexpr std::array kSettings{
    board_setting{"out",
                  "a folder name",
                  [](std::string_view v, board_settings& s, std::string&) {
                      if (v.empty()) return false;
                      s.out = std::string(v);
                      return true;
                  },
                  {{{"out=DIR", "capture folder (default board-out, made if missing)"}}}},
    board_setting{"pace",
                  "realtime or fast",
                  [](std::string_view v, board_settings& s, std::string&) {
                      if (v == "realtime")
                          s.pace = board_pace::realtime;
                      else if (v == "fast")
                          s.pace = board_pace::fast;
                      else
                          return false;
                      return true;
                  },
                  {{{"pace=realtime", "board time is wall time (the default)"},
                    {"pace=fast", "board time is virtual and deterministic"}}}},
    board_setting{"stop",
                  "seconds of board time, above 0",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_seconds(v, &s.stop_s);
                  },
                  {{{"stop=SECONDS", "the run ends at this board time"}}}},
    board_setting{"snap",
                  "every N shown pictures, 0 for none",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_uint32(v, 0, 1000000, &s.snap);
                  },
                  {{{"snap=N", "PNG snapshot every N pictures (default 250, ~8% CPU; 0 none)"}}}},
    board_setting{"snap_keep",
                  "at most N snapshot files, 2 or more, 0 for all",
                  [](std::string_view v, board_settings& s, std::string&) {
                      // Fewer than two cannot hold the first and the latest.
                      uint32_t n = 0;
                      if (!parse_uint32(v, 0, 1000000, &n) || n == 1) return false;
                      s.snap_keep = n;
                      return true;
                  },
                  {{{"snap_keep=N", "snapshot files kept, evenly thinned (default 500, 0 all)"}}}},
    board_setting{
        "frames",
        "0 or 1",
        [](std::string_view v, board_settings& s, std::string&) {
            return parse_flag(v, &s.frames);
        },
        {{{"frames=1", "every shown picture appended to shown.bgr0 (raw 640x480 BGR0)"}}}},
    board_setting{
        "trace",
        "0 or 1",
        [](std::string_view v, board_settings& s, std::string&) { return parse_flag(v, &s.trace); },
        {{{"trace=1", "every register access in trace.csv"}}}},
    board_setting{"bus_ns",
                  "0 to 1000000 nanoseconds",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_uint32(v, 0, 1000000, &s.bus_ns);
                  },
                  {{{"bus_ns=N", "cost of one register access in ns (default 200)"}}}},
    board_setting{"depth",
                  "1 to 1048576 sample pairs",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_uint32(v, 1, 1u << 20, &s.fifo_depth);
                  },
                  {{{"depth=N", "sample FIFO depth in pairs (default 256)"}}}},
    board_setting{"fps",
                  "1 to 1000 pictures a second",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_uint32(v, 1, 1000, &s.fps);
                  },
                  {{{"fps=N", "the board's picture rate, frame selects a second (default 25)"}}}},
    board_setting{"strict",
                  "0 or 1",
                  [](std::string_view v, board_settings& s, std::string&) {
                      return parse_flag(v, &s.strict);
                  },
                  {{{"strict=1", "the first bus or guest error ends the run with status 1"}}}},
    board_setting{
        "quiet",
        "0 or 1",
        [](std::string_view v, board_settings& s, std::string&) { return parse_flag(v, &s.quiet); },
        {{{"quiet=1", "no start and end lines on standard error"}}}},
    board_setting{"fault",
                  "",
                  take_faults,
                  {{{"fault=A+B...", "parts of the board that fail, from the faults below"}}}},
    board_setting{
        "view",
        "window, window:WIDTHxHEIGHT or none",
        [](std::string_view v, board_settings& s, std::string&) { return parse_view(v, s); },
        {{{"view=window", "the mixer output live in a window; window:WxH sizes it (960x540)"},
          {"view=none", "no window (pace=realtime opens one when a display is there)"}}}},
    board_setting{
        "sound",
        "0 or 1",
        [](std::string_view v, board_settings& s, std::string&) {
            bool on = false;
            if (!parse_flag(v, &on)) return false;
            s.sound = on ? live_choice::on : live_choice::off;
            return true;
        },
        {{{"sound=1", "the DAC stream on the sound device (realtime default when one is)"},
          {"sound=0", "no sound"}}}},
    board_setting{
        "record",
        "a file name ending in .mkv or .mp4",
        [](std::string_view v, board_settings& s, std::string&) {
            if (!v.ends_with(".mkv") && !v.ends_with(".mp4")) return false;
            s.record = std::string(v);
            return true;
        },
        {{{"record=FILE", "output and sound as .mkv (PNG+FLAC, lossless) or .mp4 (H.264+AAC)"}}}},
    board_setting{
        "timeline",
        "a file name",
        [](std::string_view v, board_settings& s, std::string&) {
            if (v.empty()) return false;
            s.timeline = std::string(v);
            return true;
        },
        {{{"timeline=FILE", "the run as a trace for ui.perfetto.dev or chrome://tracing"}}}},
};

}  // namespace

std::span<const board_setting> board_setting_table() {
    return kSettings;
}

std::span<const board_fault> board_fault_table() {
    return kFaults;
}

}  // namespace sim
