// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/timeline.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// Every row names the same process: the bytes of a run stay the same.
constexpr int kPid = 1;
constexpr int kMainTid = 1;
constexpr int kBoardTid = 99;

std::atomic<uint64_t> next_generation{1};

std::string dumped(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Board time in microseconds, as the format has it.
double micros(int64_t ns) {
    return double(ns) / 1000.0;
}

std::string hex(uint64_t v, int digits) {
    char text[24];
    snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return text;
}

json thread_name_row(int tid, const std::string& name) {
    return {{"name", "thread_name"},
            {"ph", "M"},
            {"pid", kPid},
            {"tid", tid},
            {"args", {{"name", name}}}};
}

// Every event's category, by its name: a viewer filters on them, and
// DevTools' summary wants one on each.
struct event_category {
    std::string_view name;
    const char* cat;
};
constexpr event_category kCategories[] = {
    {"process_name", "__metadata"},
    {"thread_name", "__metadata"},
    {"thread_sort_index", "__metadata"},
    {"run", "board"},
    {"fifo wait", "audio"},
    {"i2c wait", "audio"},
    {"usleep", "program"},
    {"picture", "video"},
    {"frame select", "video"},
    {"frame start", "video"},
    {"window", "video"},
    {"snapshot", "capture"},
    {"capture failure", "capture"},
    {"codec write", "audio"},
    {"codec nack", "audio"},
    {"dac rate", "audio"},
    {"fifo fill", "audio"},
    {"fifo clear", "audio"},
    {"underrun", "audio"},
    {"pass gap", "audio"},
    {"overrun", "audio"},
    {"guest error", "board"},
    {"bus error", "board"},
};

const char* category(std::string_view name) {
    for (const auto& c : kCategories)
        if (c.name == name) return c.cat;
    return "board";
}

// The row with its category, after its name.
json categorized(const json& row) {
    json out = json::object();
    for (const auto& [key, value] : row.items()) {
        out[key] = value;
        if (key == "name") out["cat"] = category(value.get_ref<const std::string&>());
    }
    return out;
}

// Each event a line of its own after the first's, led by the comma that
// parts it from the one before: a file cut after any line lacks only the
// array's closing bracket. The caller holds tl.mu.
void push(timeline_log& tl, int64_t t_ns, int tid, const json& row) {
    std::string text = ",";
    text += dumped(categorized(row));
    text += '\n';
    held_add(tl.rows, t_ns, tid, std::move(text));
}

// The caller holds tl.mu.
timeline_track& make_track(timeline_log& tl, int tid, const std::string& name, int64_t t_ns) {
    auto t = std::make_unique<timeline_track>();
    t->tid = tid;
    timeline_track& track = *t;
    tl.tracks.push_back(std::move(t));
    push(tl, t_ns, tid, thread_name_row(tid, name));
    push(tl, t_ns, tid,
         {{"name", "thread_sort_index"},
          {"ph", "M"},
          {"pid", kPid},
          {"tid", tid},
          {"args", {{"sort_index", tid}}}});
    return track;
}

// The calling thread's track; a thread the program did not make records on
// the board's.
timeline_track& track_of_self(timeline_log& tl, int64_t t_ns) {
    if (timeline_self.generation == tl.generation && timeline_self.track) [[likely]]
        return *timeline_self.track;
    std::lock_guard lock(tl.mu);
    for (const auto& t : tl.tracks)
        if (t->tid == kBoardTid) return *t;
    return make_track(tl, kBoardTid, "board", t_ns);
}

// A slice from `begin_ns` to `end_ns`. Its duration is the difference of
// its two timestamps as written, less a last bit when the sum rounds up:
// as a viewer parses it, it ends at or before what begins at `end_ns`.
json slice(const char* name, int64_t begin_ns, int64_t end_ns, int tid, json args) {
    const double ts = micros(begin_ns);
    const double end = micros(end_ns);
    double dur = end > ts ? end - ts : 0.0;
    while (dur > 0.0 && ts + dur > end) dur = std::nextafter(dur, 0.0);
    return {{"name", name}, {"ph", "X"},  {"ts", ts},    {"dur", dur},
            {"pid", kPid},  {"tid", tid}, {"args", args}};
}

json instant(const char* name, int64_t t_ns, int tid) {
    return {{"name", name},       {"ph", "i"},   {"s", "t"},
            {"ts", micros(t_ns)}, {"pid", kPid}, {"tid", tid}};
}

void add_instant(timeline_log& tl, const char* name, int64_t t_ns, json args = nullptr) {
    const int tid = track_of_self(tl, t_ns).tid;
    json row = instant(name, t_ns, tid);
    if (!args.is_null()) row["args"] = std::move(args);
    std::lock_guard lock(tl.mu);
    push(tl, t_ns, tid, row);
}

struct repeated_kind {
    const char* name;
    int tid;  // of the track its runs go to
};
constexpr repeated_kind kRepeated[] = {{"overrun", 101},
                                       {"guest error", 102},
                                       {"bus error", 103},
                                       {"fifo clear", 104},
                                       {"codec nack", 105}};
static_assert(std::size(kRepeated) == size_t(repeated::count));

// A run of instants as a row: one alone an instant on its thread's track,
// more a slice that counts them on the kind's track. The caller holds tl.mu.
void write_run(timeline_log& tl, repeated kind, instant_run& r) {
    if (r.count == 0) return;
    const repeated_kind& k = kRepeated[size_t(kind)];
    json first = json::parse(r.args, nullptr, false);
    if (r.count == 1) {
        json row = instant(k.name, r.begin_ns, r.tid);
        if (!first.is_null() && !first.is_discarded()) row["args"] = std::move(first);
        push(tl, r.begin_ns, r.tid, row);
    } else {
        if (!r.named) {
            r.named = true;
            push(tl, r.begin_ns, k.tid, thread_name_row(k.tid, std::string(k.name) + "s"));
        }
        json args = {{"count", r.count}};
        if (!first.is_null() && !first.is_discarded()) args["first"] = std::move(first);
        push(tl, r.begin_ns, k.tid, slice(k.name, r.begin_ns, r.end_ns, k.tid, args));
    }
    r.count = 0;
}

// An instant of a kind that comes in floods: it extends the run open, or
// ends it and begins the next.
void add_repeated(timeline_log& tl, repeated kind, int64_t t_ns, const json& args = nullptr) {
    const int tid = track_of_self(tl, t_ns).tid;
    std::lock_guard lock(tl.mu);
    instant_run& r = tl.runs[size_t(kind)];
    if (r.count > 0 && t_ns >= r.end_ns && t_ns - r.end_ns < TIMELINE_MERGE_GAP_NS &&
        t_ns - r.begin_ns <= TIMELINE_SLICE_CAP_NS) [[likely]] {
        r.end_ns = t_ns;
        r.count++;
        return;
    }
    write_run(tl, kind, r);
    r.count = 1;
    r.begin_ns = r.end_ns = t_ns;
    r.tid = tid;
    r.args = args.is_null() ? std::string() : dumped(args);
}

// Writes the runs that nothing can extend once every thread is at
// `settled_ns`; the time the others hold the rows back from. The caller
// holds tl.mu.
int64_t settle_runs(timeline_log& tl, int64_t settled_ns) {
    int64_t held = INT64_MAX;
    for (size_t i = 0; i < tl.runs.size(); ++i) {
        instant_run& r = tl.runs[i];
        if (r.count == 0) continue;
        if (settled_ns == INT64_MAX || settled_ns - r.end_ns >= TIMELINE_MERGE_GAP_NS ||
            settled_ns - r.begin_ns > TIMELINE_SLICE_CAP_NS)
            write_run(tl, repeated(i), r);
        else
            held = std::min(held, r.begin_ns);
    }
    return held;
}

// Counters belong to the process; they sort with the thread that saw them.
// The caller holds tl.mu.
void push_counter(timeline_log& tl, const char* name, int64_t t_ns, int tid, json args,
                  int64_t sorts_at_ns = INT64_MIN) {
    push(tl, std::max(t_ns, sorts_at_ns), tid,
         {{"name", name}, {"ph", "C"}, {"ts", micros(t_ns)}, {"pid", kPid}, {"args", args}});
}

const char* wait_name(wait_kind kind) {
    switch (kind) {
        case wait_kind::fifo:
            return "fifo wait";
        case wait_kind::i2c:
            return "i2c wait";
        case wait_kind::usleep:
            return "usleep";
    }
    return "wait";
}

// The caller holds tl.mu.
pending_slice pending_of(const timeline_track& t) {
    if (!t.run) return {};
    const wait_run& r = *t.run;
    return {t.open,
            t.kind,
            t.begin_ns,
            r.end_ns.load(std::memory_order_relaxed),
            r.count.load(std::memory_order_relaxed),
            r.us.load(std::memory_order_relaxed)};
}

// The run of waits as a row, sorted by its start; the run is over. The
// caller holds tl.mu and says from when the beat must still hold the rows.
void end_run(timeline_log& tl, timeline_track& t, int64_t held_from_ns) {
    const pending_slice p = pending_of(t);
    if (p.open) {
        json args = p.kind == wait_kind::usleep ? json{{"us", p.us}} : json{{"polls", p.count}};
        if (p.kind == wait_kind::usleep && p.count > 1) args["count"] = p.count;
        push(tl, p.begin_ns, t.tid, slice(wait_name(p.kind), p.begin_ns, p.end_ns, t.tid, args));
        t.run->extend_until_ns[size_t(p.kind)].store(INT64_MIN, std::memory_order_relaxed);
        t.open = false;
    }
    // Set once the row is in: the beat reads it before it takes the rows.
    t.held_from_ns.store(held_from_ns, std::memory_order_release);
}

// The run of waits as a row; the beat may write past it from then on. The
// caller holds tl.mu.
void write_pending(timeline_log& tl, timeline_track& t) {
    if (t.open) end_run(tl, t, INT64_MAX);
}

// The trace stops at its first failed write; the run goes on.
void write(timeline_log& tl, const std::vector<held_row>& rows, int64_t place_ns) {
    if (row_file_ok(tl.out.file) && !ordered_write(tl.out, rows, place_ns) && tl.errors)
        capture_failed_at(*tl.errors, tl.path, tl.out.file.error);
}

}  // namespace

bool timeline_open(timeline_log& tl, const std::string& path, const timeline_meta& meta,
                   capture_error_log* errors) {
    tl.path = path;
    tl.errors = errors;
    tl.generation = next_generation.fetch_add(1);
    tl.out.late_side = kMainTid;
    row_file& file = tl.out.file;
    if (!row_file_open(file, path)) return false;
    // The array ends after every beat: a run killed hard leaves a file that
    // loads as it is.
    file.tail = "]\n";
    json settings = json::object();
    for (const auto& [key, value] : meta.settings) settings[key] = value;
    const json rows[] = {
        {{"name", "process_name"}, {"ph", "M"}, {"pid", kPid}, {"args", {{"name", meta.program}}}},
        thread_name_row(kMainTid, "main"),
        {{"name", "thread_sort_index"},
         {"ph", "M"},
         {"pid", kPid},
         {"tid", kMainTid},
         {"args", {{"sort_index", kMainTid}}}},
        {{"name", "run"},
         {"ph", "i"},
         {"s", "g"},
         {"ts", 0},
         {"pid", kPid},
         {"tid", kMainTid},
         {"args", {{"arguments", meta.arguments}, {"settings", settings}}}},
    };
    std::string text;
    for (const json& r : rows) {
        text += text.empty() ? "[" : ",";
        text += dumped(categorized(r));
        text += '\n';
    }
    row_file_add(file, text);
    if (!row_file_flush(file)) {
        errno = file.error;
        return false;
    }
    auto main_track = std::make_unique<timeline_track>();
    main_track->tid = kMainTid;
    timeline_self = {tl.generation, main_track.get()};
    tl.tracks.push_back(std::move(main_track));
    tl.on = true;
    return true;
}

void timeline_thread_begins(timeline_log& tl, int64_t start_ns) {
    std::lock_guard lock(tl.mu);
    int tid = kMainTid + 1;
    for (const auto& t : tl.tracks)
        if (t->tid != kBoardTid) tid = std::max(tid, t->tid + 1);
    const std::string name = tid == kMainTid + 1 ? "video" : "thread " + std::to_string(tid);
    timeline_self = {tl.generation, &make_track(tl, tid, name, start_ns)};
}

void timeline_wait_on(timeline_log& tl, wait_run& run, wait_kind kind, int64_t begin_ns,
                      int64_t end_ns, unsigned us) {
    timeline_track& t = track_of_self(tl, begin_ns);
    std::lock_guard lock(tl.mu);
    // The thread's first wait (or, on the board's track, another thread's).
    if (t.run != &run) {
        write_pending(tl, t);
        t.run = &run;
    }
    if (slice_extends(pending_of(t), kind, begin_ns, end_ns)) {
        if (end_ns > run.end_ns.load(std::memory_order_relaxed))
            run.end_ns.store(end_ns, std::memory_order_relaxed);
        run.count.store(run.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        run.us.store(run.us.load(std::memory_order_relaxed) + us, std::memory_order_relaxed);
    } else {
        // The run before is written before the beat may pass its start.
        end_run(tl, t, begin_ns);
        t.kind = kind;
        t.begin_ns = begin_ns;
        t.open = true;
        run.end_ns.store(end_ns, std::memory_order_relaxed);
        run.count.store(1, std::memory_order_relaxed);
        run.us.store(us, std::memory_order_relaxed);
    }
    // A wait that ends by then begins within the gap and ends within the
    // cap: the thread extends the run on its own up to there.
    const int64_t end = run.end_ns.load(std::memory_order_relaxed);
    run.extend_until_ns[size_t(kind)].store(
        std::min(t.begin_ns + TIMELINE_SLICE_CAP_NS, end + TIMELINE_MERGE_GAP_NS - 1),
        std::memory_order_relaxed);
}

void timeline_thread_rests(timeline_log& tl) {
    if (timeline_self.generation != tl.generation || !timeline_self.track) return;
    std::lock_guard lock(tl.mu);
    write_pending(tl, *timeline_self.track);
}

void timeline_wait_begins(timeline_log& tl, int64_t begin_ns) {
    timeline_track& t = track_of_self(tl, begin_ns);
    if (begin_ns < t.held_from_ns.load(std::memory_order_relaxed))
        t.held_from_ns.store(begin_ns, std::memory_order_release);
}

void timeline_frame(timeline_log& tl, int64_t t_ns, bool start_frame, uint64_t picture, int frame,
                    uint64_t checksum, int x, int y) {
    timeline_track& t = track_of_self(tl, t_ns);
    const int64_t last = t.last_select_ns;
    t.last_select_ns = t_ns;
    json row = instant(start_frame ? "frame start" : "frame select", t_ns, t.tid);
    row["args"] = {{"frame", frame}, {"checksum", hex(checksum, 16)}};
    if (!start_frame) row["args"]["picture"] = picture;
    std::lock_guard lock(tl.mu);
    // A wait of the video thread ends before the picture it came in.
    write_pending(tl, t);
    // The slice ends here: it sorts by its end, which nothing can precede.
    if (last != INT64_MIN && !start_frame)
        push(tl, t_ns, t.tid, slice("picture", last, t_ns, t.tid, {{"picture", picture}}));
    push(tl, t_ns, t.tid, row);
    if (x != tl.window_x || y != tl.window_y) {
        tl.window_x = x;
        tl.window_y = y;
        push_counter(tl, "window", t_ns, t.tid, {{"x", x}, {"y", y}});
    }
}

void timeline_snapshot(timeline_log& tl, int64_t t_ns, uint64_t picture, std::string_view file) {
    add_instant(tl, "snapshot", t_ns, {{"picture", picture}, {"file", file}});
}

void timeline_codec_write(timeline_log& tl, int64_t t_ns, unsigned reg, unsigned value) {
    add_instant(tl, "codec write", t_ns, {{"reg", reg}, {"value", hex(value, 3)}});
}

void timeline_dac_rate(timeline_log& tl, int64_t t_ns, uint32_t hz) {
    const int tid = track_of_self(tl, t_ns).tid;
    std::lock_guard lock(tl.mu);
    if (hz == tl.dac_hz) return;
    tl.dac_hz = hz;
    push_counter(tl, "dac rate", t_ns, tid, {{"hz", hz}});
}

namespace {

// The window's low and high points as counters; they sort by `now_ns`, when
// they are known (viewers sort by their times). The caller holds tl.mu.
void write_fill(timeline_log& tl, int64_t now_ns, int tid, uint32_t depth) {
    size_t n = 0;
    const auto points = fill_close(tl.fill_span, now_ns, &n);
    for (size_t i = 0; i < n; ++i)
        if (fill_sample(tl.fill, points[i].t_ns, points[i].level, depth))
            push_counter(tl, "fifo fill", points[i].t_ns, tid, {{"pairs", points[i].level}},
                         now_ns);
}

}  // namespace

void timeline_fifo_sample(timeline_log& tl, int64_t t_ns, uint32_t level, uint32_t depth,
                          int64_t dry_from_ns) {
    const int tid = track_of_self(tl, t_ns).tid;
    std::lock_guard lock(tl.mu);
    // The moment the FIFO ran dry is worth a sample of its own, though the
    // model only finds it at the access after.
    if (dry_from_ns != INT64_MIN && dry_from_ns != tl.fill_dry_written_ns && tl.fill.written != 0) {
        tl.fill_dry_written_ns = dry_from_ns;
        tl.fill.written = 0;
        push_counter(tl, "fifo fill", dry_from_ns, tid, {{"pairs", 0}});
    }
    tl.fill_tid = tid;
    tl.fill_depth = depth;
    if (t_ns >= tl.fill_span.end_ns.load(std::memory_order_relaxed))
        write_fill(tl, t_ns, tid, depth);
    fill_seen(tl.fill_span, t_ns, level);
}

void timeline_fifo_clear(timeline_log& tl, int64_t t_ns) {
    add_repeated(tl, repeated::fifo_clear, t_ns);
}

void timeline_codec_nack(timeline_log& tl, int64_t t_ns, uint64_t byte, bool address) {
    add_repeated(tl, repeated::codec_nack, t_ns, {{"byte", byte}, {"address", address}});
}

void timeline_underrun(timeline_log& tl, int64_t start_ns, int64_t length_ns) {
    add_instant(tl, "underrun", start_ns, {{"length_us", length_ns / 1000}});
}

void timeline_pass_gap(timeline_log& tl, int64_t start_ns, int64_t length_ns) {
    add_instant(tl, "pass gap", start_ns, {{"length_us", length_ns / 1000}});
}

void timeline_overrun(timeline_log& tl, int64_t t_ns) {
    add_repeated(tl, repeated::overrun, t_ns);
}

void timeline_guest_error(timeline_log& tl, int64_t t_ns, std::string_view what,
                          std::string_view reg, std::string_view value) {
    add_repeated(tl, repeated::guest_error, t_ns, {{"what", what}, {"reg", reg}, {"value", value}});
}

void timeline_bus_error(timeline_log& tl, int64_t t_ns, std::string_view what,
                        std::string_view value) {
    add_repeated(tl, repeated::bus_error, t_ns, {{"what", what}, {"value", value}});
}

void timeline_capture_failure(timeline_log& tl, int64_t t_ns, std::string_view file,
                              std::string_view reason) {
    add_instant(tl, "capture failure", t_ns, {{"file", file}, {"reason", reason}});
}

void timeline_beat(timeline_log& tl, int64_t settled_ns, int64_t place_ns) {
    if (!tl.on || settled_ns == INT64_MIN) return;
    std::vector<timeline_track*> tracks;
    {
        std::lock_guard lock(tl.mu);
        for (const auto& t : tl.tracks) tracks.push_back(t.get());
    }
    // Nothing comes before the settled time, nor before a run of waits
    // still open.
    int64_t limit = settled_ns;
    for (timeline_track* t : tracks)
        limit = std::min(limit, t->held_from_ns.load(std::memory_order_acquire));
    std::vector<held_row> rows;
    {
        std::lock_guard lock(tl.mu);
        limit = std::min(limit, settle_runs(tl, limit));
        rows = held_take_before(tl.rows, limit);
    }
    write(tl, rows, place_ns < limit ? place_ns : INT64_MIN);
}

void timeline_close(timeline_log& tl) {
    if (!tl.on) return;
    std::vector<held_row> rest;
    {
        std::lock_guard lock(tl.mu);
        for (const auto& t : tl.tracks) write_pending(tl, *t);
        settle_runs(tl, INT64_MAX);
        if (tl.fill_depth != 0) write_fill(tl, INT64_MAX, tl.fill_tid, tl.fill_depth);
        rest = held_take_before(tl.rows, INT64_MAX);
    }
    write(tl, rest, INT64_MIN);
    row_file& file = tl.out.file;
    if (!row_file_ok(file)) return;
    if (!row_file_close(file) && tl.errors) capture_failed_at(*tl.errors, tl.path, file.error);
}

}  // namespace sim
