// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sim {

namespace {

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

bool parse_uint(std::string_view s, uint64_t lo, uint64_t hi, uint64_t* out) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return false;
    if (v < lo || v > hi) return false;
    *out = v;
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

bool parse_fault(std::string_view name, board_faults* f) {
    if (name == "open") return f->open = true;
    if (name == "mmap") return f->mmap = true;
    if (name == "axi-mmap") return f->axi_mmap = true;
    if (name == "munmap") return f->munmap = true;
    if (name == "thread") return f->thread = true;
    if (name == "i2c-busy") return f->i2c_busy = true;
    if (name == "fifo-full") return f->fifo_full = true;
    if (name == "i2c-nack") return f->i2c_nack_from = 1, true;
    constexpr std::string_view nack_once_at = "i2c-nack-once@";
    if (name.starts_with(nack_once_at)) {
        uint64_t n = 0;
        if (!parse_uint(name.substr(nack_once_at.size()), 1, UINT64_MAX / 2, &n)) return false;
        f->i2c_nack_once = n;
        return true;
    }
    constexpr std::string_view nack_at = "i2c-nack@";
    if (name.starts_with(nack_at)) {
        uint64_t n = 0;
        if (!parse_uint(name.substr(nack_at.size()), 1, UINT64_MAX / 2, &n)) return false;
        f->i2c_nack_from = n;
        return true;
    }
    return false;
}

// WIDTHxHEIGHT of the live window.
bool parse_size(std::string_view s, board_settings* out) {
    const size_t x = s.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string_view::npos || !parse_uint(s.substr(0, x), 64, 7680, &w) ||
        !parse_uint(s.substr(x + 1), 36, 4320, &h))
        return false;
    out->view_width = int(w);
    out->view_height = int(h);
    return true;
}

std::string quoted(std::string_view s) {
    std::string q(1, '\'');
    q.append(s);
    q.push_back('\'');
    return q;
}

// One key=value item; returns an empty string or what is wrong with it.
std::string apply(std::string_view item, board_settings* s) {
    const size_t eq = item.find('=');
    if (item.empty()) return "empty setting";
    if (eq == std::string_view::npos)
        return "setting " + quoted(item) + " has no value (key=value)";
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    const std::string bad = "bad value " + quoted(value) + " for " + std::string(key);
    uint64_t n = 0;
    if (key == "out") {
        if (value.empty()) return bad + " (a folder name)";
        s->out = std::string(value);
    } else if (key == "pace") {
        if (value == "realtime")
            s->pace = board_pace::realtime;
        else if (value == "fast")
            s->pace = board_pace::fast;
        else
            return bad + " (realtime or fast)";
    } else if (key == "bus_ns") {
        if (!parse_uint(value, 0, 1000000, &n)) return bad + " (0 to 1000000 nanoseconds)";
        s->bus_ns = uint32_t(n);
    } else if (key == "stop") {
        if (!parse_seconds(value, &s->stop_s)) return bad + " (seconds of board time, above 0)";
    } else if (key == "snap") {
        if (!parse_uint(value, 0, 1000000, &n))
            return bad + " (every N shown pictures, 0 for none)";
        s->snap = uint32_t(n);
    } else if (key == "snap_keep") {
        // Fewer than two cannot hold the first and the latest.
        if (!parse_uint(value, 0, 1000000, &n) || n == 1)
            return bad + " (at most N snapshot files, 2 or more, 0 for all)";
        s->snap_keep = uint32_t(n);
    } else if (key == "frames") {
        if (!parse_flag(value, &s->frames)) return bad + " (0 or 1)";
    } else if (key == "trace") {
        if (!parse_flag(value, &s->trace)) return bad + " (0 or 1)";
    } else if (key == "strict") {
        if (!parse_flag(value, &s->strict)) return bad + " (0 or 1)";
    } else if (key == "quiet") {
        if (!parse_flag(value, &s->quiet)) return bad + " (0 or 1)";
    } else if (key == "depth") {
        if (!parse_uint(value, 1, 1u << 20, &n)) return bad + " (1 to 1048576 sample pairs)";
        s->fifo_depth = uint32_t(n);
    } else if (key == "fps") {
        if (!parse_uint(value, 1, 1000, &n)) return bad + " (1 to 1000 pictures a second)";
        s->fps = uint32_t(n);
    } else if (key == "view") {
        if (value == "none") {
            s->view = live_choice::off;
        } else if (value == "window") {
            s->view = live_choice::on;
        } else if (value.starts_with("window:") && parse_size(value.substr(7), s)) {
            s->view = live_choice::on;
        } else {
            return bad + " (window, window:WIDTHxHEIGHT or none)";
        }
    } else if (key == "sound") {
        bool on = false;
        if (!parse_flag(value, &on)) return bad + " (0 or 1)";
        s->sound = on ? live_choice::on : live_choice::off;
    } else if (key == "record") {
        if (!value.ends_with(".mkv") && !value.ends_with(".mp4"))
            return bad + " (a file name ending in .mkv or .mp4)";
        s->record = std::string(value);
    } else if (key == "fault") {
        for (std::string_view name : split(value, '+')) {
            if (!parse_fault(name, &s->fault))
                return "unknown fault " + quoted(name) +
                       " (open, mmap, axi-mmap, munmap, thread, i2c-nack, i2c-nack@N, "
                       "i2c-nack-once@N, i2c-busy, "
                       "fifo-full)";
        }
    } else {
        return "unknown setting " + quoted(key) + " (known: " + std::string(board_setting_keys()) +
               ")";
    }
    return {};
}

}  // namespace

std::string_view board_setting_keys() {
    return "out, pace, bus_ns, stop, snap, snap_keep, frames, trace, fault, depth, fps, strict, "
           "quiet, view, "
           "sound, record";
}

board_choice parse_board_choice(const char* value, bool arm_build) {
    board_choice c;
    if (value == nullptr) {
        c.kind = arm_build ? board_kind::hw : board_kind::virt;
        return c;
    }
    const std::string_view v(value);
    if (v == "hw") {
        if (!arm_build) {
            c.error =
                "FLOAT_BOARD=hw: this build is not for the board; it would map this computer's "
                "physical memory (use FLOAT_BOARD=virtual)";
            return c;
        }
        c.kind = board_kind::hw;
        return c;
    }
    std::vector<std::string_view> items = split(v, ',');
    if (items.front() != "virtual") {
        c.error = "FLOAT_BOARD=" + std::string(v) + ": expected hw or virtual[,key=value...]";
        return c;
    }
    for (size_t i = 1; i < items.size(); ++i) {
        const std::string why = apply(items[i], &c.settings);
        if (!why.empty()) {
            c.error = "FLOAT_BOARD=" + std::string(v) + ": " + why;
            return c;
        }
    }
    c.kind = board_kind::virt;
    return c;
}

}  // namespace sim
