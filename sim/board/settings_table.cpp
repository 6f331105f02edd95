// SPDX-License-Identifier: GPL-2.0-or-later
// The rows of the virtual board's settings and faults, with the parsers of
// their values.

#include "sim/board/settings_table.h"

#include <charconv>
#include <cstdio>

namespace sim {

namespace {

// Decimal digits only: from_chars alone would stop at a sign or a space,
// and strtod would take "0x10", " 5" and "1e3".
bool all_digits(std::string_view s) {
    // The test for empty is needed: find_first_not_of finds nothing in an empty text either, which
    // would pass it as a number.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Both bounds are included, and *out is written only on success, so a refused value leaves the
// caller's number as it was. Leading zeros are fine: "007" gives 7.
bool parse_uint(std::string_view s, uint64_t lo, uint64_t hi, uint64_t* out) {
    uint64_t v = 0;
    if (!all_digits(s)) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // With digits only, what can still fail is the size: 18446744073709551616, one more than 64
    // bits hold, comes back as an error and is refused rather than wrapped.
    if (ec != std::errc{} || end != s.data() + s.size()) return false;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// DIGITS or DIGITS.DIGITS.
bool parse_fraction(std::string_view s, double* out) {
    // Without a dot, find gives npos and substr(0, npos) is the whole text, so "12" is checked as
    // one run of digits. With one, both sides need a digit: ".5" and "5." are refused, and so is
    // "1.2.3", whose second part "2.3" holds a dot.
    const size_t dot = s.find('.');
    if (!all_digits(s.substr(0, dot))) return false;
    if (dot != std::string_view::npos && !all_digits(s.substr(dot + 1))) return false;
    double v = 0;
    // from_chars reads a dot as the decimal point in every locale, which strtod does not. The
    // digit checks above have already kept out signs, exponents, "inf" and "nan".
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return false;
    *out = v;
    return true;
}

// A named zero is taken although it lies below lo. With lo 2 and zero "all", as for snap_keep, 0
// and 2 are taken and 1 is refused.
bool takes_count(const number_bounds& b, uint64_t v) {
    return (v >= b.lo && v <= b.hi) || (v == 0 && !b.zero.empty());
}

bool takes_seconds(const number_bounds& b, double v) {
    return v > double(b.lo) && v <= double(b.hi);
}

// The parse of every number row.
bool take_number(const board_setting& row, std::string_view v, board_settings& s, std::string&) {
    // The field pointer that is set picks the kind of number. A row that uses this parser must set
    // seconds or count, since count is used below without a test for null.
    if (row.seconds) {
        double d = 0;
        if (!parse_fraction(v, &d) || !takes_seconds(row.bounds, d)) return false;
        s.*row.seconds = d;
        return true;
    }
    uint64_t n = 0;
    // The parse is given the full 64-bit range so that takes_count alone decides; passing lo here
    // would refuse the named zero before it was looked at.
    if (!parse_uint(v, 0, UINT64_MAX, &n) || !takes_count(row.bounds, n)) return false;
    // The cast loses nothing while a row's hi fits in 32 bits; the largest in the table is
    // 1048576. A new row has to keep to that.
    s.*row.count = uint32_t(n);
    return true;
}

// The wording goes by fraction, while take_number goes by seconds, so a row has to set both or
// neither. Stop reads "above 0, at most 1000000", depth "1 to 1048576".
std::string range_of(const number_bounds& b) {
    const std::string lo = std::to_string(b.lo), hi = std::to_string(b.hi);
    return b.fraction ? "above " + lo + ", at most " + hi : lo + " to " + hi;
}

// %g drops trailing zeros, so 2.5 is said as 2.5 and not 2.500000. Its six significant digits fit
// the buffer for any double.
std::string number_text(double v) {
    char text[32];
    snprintf(text, sizeof text, "%g", v);
    return text;
}

// "(1 to 1000000, 0 none, default 250)": the default is said when it is a
// value the setting takes (stop's 0 is none).
std::string number_detail(const board_setting& row) {
    // The defaults are read from a fresh board_settings, so a default changed in the struct shows
    // in the help with no edit here.
    const board_settings defaults{};
    const number_bounds& b = row.bounds;
    std::string d = range_of(b);
    if (!b.zero.empty()) d += ", 0 " + std::string(b.zero);
    // The pointer is tested before it is applied, as a null member pointer must not be. The same
    // check that judges a typed value decides whether the default is said, so a default on the
    // excluded bound stays out of the help.
    if (row.seconds && takes_seconds(b, defaults.*row.seconds))
        d += ", default " + number_text(defaults.*row.seconds);
    if (row.count && takes_count(b, defaults.*row.count))
        d += ", default " + std::to_string(defaults.*row.count);
    return d;
}

// The comma stores the flag and then returns true, which means "understood" and not the flag's
// value. Anything else, "true" or "01" included, is refused with *out untouched.
bool parse_flag(std::string_view s, bool* out) {
    if (s == "0") return *out = false, true;
    if (s == "1") return *out = true, true;
    return false;
}

// The live window's size: its least and its largest.
constexpr uint64_t kViewMin[2] = {64, 36};
// In both arrays index 0 is the width and index 1 the height, and parse_size takes the bounds
// themselves.
constexpr uint64_t kViewMax[2] = {7680, 4320};

// WIDTHxHEIGHT of the live window.
bool parse_size(std::string_view s, board_settings& out) {
    // The first x splits the text: "1280x720" gives 1280 and 720. A second x would fall into the
    // height, where the digit check refuses it.
    const size_t x = s.find('x');
    uint64_t w = 0, h = 0;
    // The test for npos has to come first, since npos + 1 wraps to 0 and the whole text would be
    // read as the height. The settings are written only once both numbers have passed, so a bad
    // height does not leave a new width behind.
    if (x == std::string_view::npos || !parse_uint(s.substr(0, x), kViewMin[0], kViewMax[0], &w) ||
        !parse_uint(s.substr(x + 1), kViewMin[1], kViewMax[1], &h))
        return false;
    out.view_width = int(w);
    out.view_height = int(h);
    return true;
}

// Built from the same limits parse_size checks, so the help and the parser cannot drift apart.
std::string view_detail(const board_setting&) {
    const board_settings defaults{};
    return "default " + std::to_string(defaults.view_width) + "x" +
           std::to_string(defaults.view_height) + ", " + std::to_string(kViewMin[0]) + "x" +
           std::to_string(kViewMin[1]) + " to " + std::to_string(kViewMax[0]) + "x" +
           std::to_string(kViewMax[1]);
}

std::string out_detail(const board_setting&) {
    return "default " + board_settings{}.out;
}

// "window" alone keeps the size already in the settings; "window:1280x720" loses its first 7
// characters and parse_size stores the rest. A refused size leaves both the view and the size
// unchanged.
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

// Each row pairs the function that sets a fault with the one that reads it back, and both must use
// the same field. The two i2c-nack rows share i2c_nack_from, so when both are given the later one
// wins: "i2c-nack+i2c-nack@5" starts at byte 5.
constexpr std::array kFaults{
    board_fault{{"open", "opening the memory device fails"},
                [](board_faults& f, uint64_t) { f.open = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.open); }},
    board_fault{{"mmap", "mapping the register window fails"},
                [](board_faults& f, uint64_t) { f.mmap = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.mmap); }},
    board_fault{{"axi-mmap", "mapping the frame-buffer window fails"},
                [](board_faults& f, uint64_t) { f.axi_mmap = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.axi_mmap); }},
    board_fault{{"munmap", "unmapping a window fails"},
                [](board_faults& f, uint64_t) { f.munmap = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.munmap); }},
    board_fault{{"thread", "the video thread cannot be created"},
                [](board_faults& f, uint64_t) { f.thread = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.thread); }},
    board_fault{{"i2c-nack", "the codec never acknowledges"},
                [](board_faults& f, uint64_t) { f.i2c_nack_from = 1; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.i2c_nack_from == 1); }},
    board_fault{{"i2c-nack@N", "the codec stops acknowledging from the Nth byte on the bus"},
                [](board_faults& f, uint64_t n) { f.i2c_nack_from = n; },
                [](const board_faults& f) -> uint64_t {
                    // A start at byte 1 is reported by the plain i2c-nack row, so this one answers
                    // 0 for it and the fault is not said twice.
                    return f.i2c_nack_from > 1 ? f.i2c_nack_from : 0;
                }},
    board_fault{{"i2c-nack-once@N", "the codec misses the Nth byte only"},
                [](board_faults& f, uint64_t n) { f.i2c_nack_once = n; },
                [](const board_faults& f) -> uint64_t { return f.i2c_nack_once; }},
    board_fault{{"i2c-busy", "the I2C master stays busy"},
                [](board_faults& f, uint64_t) { f.i2c_busy = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.i2c_busy); }},
    board_fault{{"fifo-full", "the sample FIFO never drains"},
                [](board_faults& f, uint64_t) { f.fifo_full = true; },
                [](const board_faults& f) -> uint64_t { return uint64_t(f.fifo_full); }},
};

// Looks for the row that fits the name and lets it set its field. A plain name has to match whole;
// a counted one matches up to its "@", with the number read from what follows.
bool take_fault(std::string_view name, board_faults& f) {
    constexpr std::string_view counted = "@N";
    for (const board_fault& row : kFaults) {
        const std::string_view item = row.help.item;
        if (!item.ends_with(counted)) {
            if (item != name) continue;
            row.take(f, 0);
            return true;
        }
        // Only the N is cut off, so the prefix keeps its "@". That holds the two counted rows
        // apart: "i2c-nack-once@3" does not start with "i2c-nack@".
        const std::string_view prefix = item.substr(0, item.size() - 1);
        uint64_t n = 0;
        // A count of 0, a missing one or one with other characters does not match; the search goes
        // on and ends in a refusal.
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
bool take_faults(const board_setting&, std::string_view value, board_settings& s,
                 std::string& why) {
    // Takes one name a turn. In "open+i2c-nack@3" the plus is at 4, so "open" is set, five
    // characters are dropped and "i2c-nack@3" is the last turn. A plus at the end leaves an empty
    // name, which fits no row and is refused.
    for (;;) {
        const size_t plus = value.find('+');
        const std::string_view name = value.substr(0, plus);
        if (!take_fault(name, s.fault)) {
            // The fault row has no expects text, so the reason is given here, with the names as
            // the table writes them.
            why = "unknown fault '" + std::string(name) + "' (" + fault_names() + ")";
            return false;
        }
        if (plus == std::string_view::npos) return true;
        value.remove_prefix(plus + 1);
    }
}

// A name the setting keeps as it is given (a folder, a file).
template <std::string board_settings::*field>
bool take_name(const board_setting&, std::string_view v, board_settings& s, std::string&) {
    // An empty value is refused here, so the field keeps what it held.
    if (v.empty()) return false;
    s.*field = std::string(v);
    return true;
}

// The field is a template argument because parse is a plain function pointer and can carry no
// state; each flag gets a function of its own.
template <bool board_settings::*flag>
bool take_flag(const board_setting&, std::string_view v, board_settings& s, std::string&) {
    return parse_flag(v, &(s.*flag));
}

// A number row: its field, its bounds and its help line; the line ends with
// the range and the default.
constexpr board_setting count_row(std::string_view key, uint32_t board_settings::*field,
                                  number_bounds bounds, help_line help) {
    // No expects is set, since setting_expects builds the text from the bounds. The one help line
    // fills the first slot, the one that number_detail's parenthesis is added to.
    return {.key = key,
            .parse = take_number,
            .help = {{help}},
            .count = field,
            .bounds = bounds,
            .detail = number_detail};
}

constexpr board_setting flag_row(std::string_view key,
                                 bool (*parse)(const board_setting&, std::string_view,
                                               board_settings&, std::string&),
                                 help_line help) {
    // With count and seconds left null, setting_expects answers with this fixed text and
    // setting_range with an empty one.
    return {.key = key, .expects = "0 or 1", .parse = parse, .help = {{help}}};
}

// The order of the rows is the order of FLOAT_BOARD=help and of the pages.
constexpr std::array kSettings{
    board_setting{.key = "out",
                  .expects = "a folder name",
                  .parse = take_name<&board_settings::out>,
                  .help = {{{"out=DIR", "capture folder, made if missing"}}},
                  .detail = out_detail},
    board_setting{
        .key = "pace",
        .expects = "realtime or fast",
        .parse =
            [](const board_setting&, std::string_view v, board_settings& s, std::string&) {
                if (v == "realtime")
                    s.pace = board_pace::realtime;
                else if (v == "fast")
                    s.pace = board_pace::fast;
                else
                    return false;
                return true;
            },
        .help = {{{"pace=realtime", "board time is wall time (the default)"},
                  {"pace=fast", "board time is virtual and deterministic"}}}},
    board_setting{
        .key = "stop",
        .parse = take_number,
        .help = {{{"stop=SECONDS", "the run ends at this board time"}}},
        .seconds = &board_settings::stop_s,
        .bounds = {.lo = 0, .hi = 1000000, .unit = "seconds of board time", .fraction = true},
        .detail = number_detail},
    count_row("snap", &board_settings::snap,
              {.lo = 1, .hi = 1000000, .unit = "shown pictures", .zero = "none"},
              {"snap=N", "PNG snapshot every N pictures, ~8% CPU"}),
    // Fewer than two files cannot hold the first and the latest.
    count_row("snap_keep", &board_settings::snap_keep,
              {.lo = 2, .hi = 1000000, .unit = "snapshot files", .zero = "all"},
              {"snap_keep=N", "snapshot files kept, evenly thinned"}),
    flag_row("frames", take_flag<&board_settings::frames>,
             {"frames=1", "every shown picture appended to shown.bgr0 (raw 640x480 BGR0)"}),
    flag_row("trace", take_flag<&board_settings::trace>,
             {"trace=1", "every register access in trace.csv"}),
    count_row("bus_ns", &board_settings::bus_ns, {.lo = 0, .hi = 1000000, .unit = "nanoseconds"},
              {"bus_ns=N", "cost of one register access in ns"}),
    count_row("depth", &board_settings::fifo_depth,
              {.lo = 1, .hi = 1u << 20, .unit = "sample pairs"},
              {"depth=N", "sample FIFO depth in pairs"}),
    count_row("fps", &board_settings::fps, {.lo = 1, .hi = 1000, .unit = "pictures a second"},
              {"fps=N", "the board's picture rate, frame selects a second"}),
    flag_row("strict", take_flag<&board_settings::strict>,
             {"strict=1", "the first bus or guest error ends the run with status 1"}),
    flag_row("quiet", take_flag<&board_settings::quiet>,
             {"quiet=1", "no start and end lines on standard error"}),
    board_setting{
        .key = "fault",
        .parse = take_faults,
        .help = {{{"fault=A+B...", "parts of the board that fail, from the faults below"}}}},
    board_setting{
        .key = "view",
        .expects = "window, window:WIDTHxHEIGHT or none",
        .parse = [](const board_setting&, std::string_view v, board_settings& s,
                    std::string&) { return parse_view(v, s); },
        .help = {{{"view=window", "the mixer output live in a window; window:WxH sizes it"},
                  {"view=none", "no window (pace=realtime opens one when a display is there)"}}},
        .detail = view_detail},
    board_setting{
        .key = "sound",
        .expects = "0 or 1",
        .parse =
            [](const board_setting&, std::string_view v, board_settings& s, std::string&) {
                // The flag goes through a local bool because the field is a live_choice, which
                // parse_flag cannot write.
                bool on = false;
                if (!parse_flag(v, &on)) return false;
                s.sound = on ? live_choice::on : live_choice::off;
                return true;
            },
        .help = {{{"sound=1", "the DAC stream on the sound device (realtime default when one is)"},
                  {"sound=0", "no sound"}}}},
    board_setting{
        .key = "record",
        .expects = "a file name ending in .mkv or .mp4",
        .parse =
            [](const board_setting&, std::string_view v, board_settings& s, std::string&) {
                // Only the ending is looked at, and its case counts: "run.mkv" is taken, "run.MKV"
                // is not.
                if (!v.ends_with(".mkv") && !v.ends_with(".mp4")) return false;
                s.record = std::string(v);
                return true;
            },
        .help = {{{"record=FILE",
                   "output and sound as .mkv (PNG+PCM, lossless) or .mp4 (H.264+AAC)"}}}},
    board_setting{.key = "timeline",
                  .expects = "a file name",
                  .parse = take_name<&board_settings::timeline>,
                  .help = {{{"timeline=FILE",
                             "the run as a trace for ui.perfetto.dev or chrome://tracing"}}}},
    board_setting{
        .key = "control",
        .expects = "a socket path",
        .parse = take_name<&board_settings::control>,
        .help = {{{"control=PATH", "a control socket there (JSON lines; float-board-ctl)"}}}},
    flag_row("paused", take_flag<&board_settings::paused>,
             {"paused=1", "board time starts paused (resume from the socket or the window)"}),
};

}  // namespace

// The span points at the constant rows themselves, so references to a row or its help lines stay
// good for the whole run.
std::span<const board_setting> board_setting_table() {
    return kSettings;
}

std::span<const board_fault> board_fault_table() {
    return kFaults;
}

// For snap this gives "1 to 1000000 shown pictures, or 0 for none". A row without a number field
// gives its own expects, which is empty for fault.
std::string setting_expects(const board_setting& row) {
    const number_bounds& b = row.bounds;
    if (!row.count && !row.seconds) return std::string(row.expects);
    std::string e = range_of(b) + " " + std::string(b.unit);
    if (!b.zero.empty()) e += ", or 0 for " + std::string(b.zero);
    return e;
}

// The named zero is not part of the range: snap_keep gives "2 to 1000000" though it takes 0 as
// well.
std::string setting_range(const board_setting& row) {
    return row.count || row.seconds ? range_of(row.bounds) : std::string();
}

// The line has to be an element of this row's own help array, because the first one is known by
// its address. A copy with the same text would come back without its detail.
std::string help_meaning(const board_setting& row, const help_line& line) {
    std::string m(line.meaning);
    if (row.detail && &line == &row.help[0]) m += " (" + row.detail(row) + ")";
    return m;
}

}  // namespace sim
