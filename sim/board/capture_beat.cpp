// SPDX-License-Identifier: GPL-2.0-or-later
// The captures' beat: about once a board second what the captures hold is
// pushed to disk, so that a run killed hard (SIGKILL, power loss) leaves
// files that hold all but about its last second. The WAV also keeps its
// own header current as it is written.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"
#include "sim/board/fast_run_end.h"

namespace sim {

namespace {

constexpr int64_t kBeatNs = 1000000000;
// In real time a thread reads the time of its event a moment before it
// adds the row.
constexpr int64_t kRealtimeMarginNs = 250000000;

// The event rows that may be written: every thread adds its rows at its
// own time or later, and a dry spell of the DAC is reported when it ends,
// at its start. The caller holds the audio side's lock and the events'.
events_settled settled_before(virtual_board& b) {
    const int64_t dry = fifo_dry_spell_from_ns(b.audio.fifo);
    board_clock& c = b.clock;
    if (c.pace == board_pace::realtime)
        return events_settle(monotonic_ns() - c.wall_origin_ns - kRealtimeMarginNs, dry);
    return fast_settled(c, dry);
}

}  // namespace

void board_beat(virtual_board& b) {
    std::lock_guard beat_lock(b.beat_mu);
    if (b.finishing.load()) return;
    // The trace is written as it happens: what stdio holds goes to the
    // file. (The shown pictures reach theirs as they are shown.)
    const int64_t latest = clock_latest(b.clock);
    if (latest >= b.flush_next_ns) {
        b.flush_next_ns = latest + kBeatNs;
        captures_flush(b);
    }
    // Event rows wait until nothing can come before them.
    events_settled settled{INT64_MIN};
    {
        std::lock_guard audio_lock(b.audio_mu);
        std::lock_guard events_lock(b.events.mu);
        settled = settled_before(b);
        if (settled.before_ns == INT64_MIN || settled.before_ns < b.beat_next_ns) return;
        // Every thread held or gone: nothing more comes.
        b.beat_next_ns =
            settled.before_ns > INT64_MAX - kBeatNs ? INT64_MAX : settled.before_ns + kBeatNs;
    }
    captures_beat(b, settled);
}

}  // namespace sim
