// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/idle_threads.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

idle_watch::seen& entry_for(idle_watch& w, const thread_clock& t, int64_t wall_now_ns) {
    for (auto& s : w.threads)
        if (s.clock == &t) return s;
    w.threads.push_back({&t, t.touches.load(std::memory_order_relaxed), wall_now_ns});
    return w.threads.back();
}

}  // namespace

bool thread_blocked(int tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", tid);
    FILE* f = fopen(path, "r");
    if (!f) return true;  // gone
    char text[512] = {};
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    // "tid (name) S ...": the name may hold spaces and parentheses.
    const char* close = strrchr(text, ')');
    if (n == 0 || !close || close[1] != ' ') return true;
    const char state = close[2];
    return state != 'R' && state != 'D';
}

bool thread_idle(idle_watch& w, const thread_clock& t, int64_t wall_now_ns) {
    idle_watch::seen& s = entry_for(w, t, wall_now_ns);
    const uint64_t touches = t.touches.load(std::memory_order_relaxed);
    if (touches != s.touches) {
        s.touches = touches;
        s.since_wall_ns = wall_now_ns;
    }
    // A thread held off its core by a loaded machine is not idle: ending the
    // run then would cut it short and make runs differ.
    return wall_now_ns - s.since_wall_ns >= IDLE_WALL_NS && thread_blocked(t.tid);
}

void thread_held(idle_watch& w, const thread_clock& t, int64_t wall_now_ns) {
    idle_watch::seen& s = entry_for(w, t, wall_now_ns);
    s.touches = t.touches.load(std::memory_order_relaxed);
    s.since_wall_ns = wall_now_ns;
}

}  // namespace sim
