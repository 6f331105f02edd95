// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Board time and pacing.
//
// realtime: board time is wall time since the board started, and every
// thread that touches the board keeps its own board time near it. What a
// thread does costs board time as in fast pace (bus_ns an access, a poll
// that waits for the FIFO or the I2C master up to the moment the condition
// ends, a pause its length), and the thread pays for it asleep: once its
// time is more than REALTIME_AHEAD_NS ahead of wall time it sleeps until
// wall time has caught up. So a program that spins on a status word costs
// about what its own work costs, and its poll bounds run out after the
// board time they would on the board. A thread held off its core falls
// behind wall time, by REALTIME_LAG_NS at most, and catches up as fast as
// it runs: the thread that feeds the FIFO is the DAC's clock, so a feeding
// thread that is late makes the DAC late rather than dry, and what the DAC
// plays stays what was pushed.
// fast: every thread that touches the board keeps its own board clock, which
// moves only by what the thread does: register accesses (bus_ns each),
// pauses, polls that wait for the FIFO or the I2C master, and frame selects,
// which hold the video thread to the board's picture rate. A new thread
// starts at its creator's time. The same inputs therefore give the same
// board times, whatever the host's speed. A thread whose clock reaches the
// stop time is held there for good (sim/board/fast_run_end.h says when such
// a run is over).

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <semaphore.h>

#include "sim/models/board_pause.h"
#include "sim/models/faults.h"
#include "sim/models/wait_run.h"

namespace sim {

// at_until: held at a run-until's point (board_clock::until_ns) until it
// is lifted, which makes it running at once; the run's watcher counts it as
// held at a stop time.
enum class thread_state : int { running, joining, at_stop, exited, at_until };

// Fast pace: how far ahead of the slowest running thread a thread's board
// time may get before it waits for the others. A picture slot (40 ms at
// 25 fps) and a DAC block must fit well inside it, or the video and audio
// threads would wait for each other at every picture; what the captures
// hold back for one another (event rows, a recording's interleaving, a
// live window's sound) grows with it. A quarter of a second keeps the
// waits to a few a board second and a recording's held packets to a few
// pictures, and lets a run ended at any moment end with its last picture
// and its last sample close together.
inline constexpr int64_t FAST_SKEW_NS = 250000000;

struct thread_clock {
    std::atomic<int64_t> now_ns{0};    // fast pace only
    std::atomic<uint64_t> touches{0};  // register accesses and pauses, for idle detection
    // The thread's time when its last pause began (the thread's own): the
    // FIFO tells the pause between two passes of a player from a feeder
    // that is late.
    int64_t last_pause_ns = INT64_MIN;
    std::atomic<thread_state> state{thread_state::running};
    // Fast pace: an access before this board time needs only its cost added;
    // at or past it the thread takes clock_slow (the stop time, a pause, the
    // skew bound, a return from idleness). INT64_MIN sends the next access
    // there.
    std::atomic<int64_t> limit_ns{INT64_MIN};
    // Set under board_clock::mu by the run's watcher while the thread is
    // blocked on something outside board time (a pipe, a sleep, another
    // thread): it holds nobody back, and carries on from at least the resume
    // floor when it touches the board again.
    std::atomic<bool> idle{false};
    std::atomic<bool> skew_wait{false};   // waiting for the slowest thread: not idle
    int64_t last_picture_ns = INT64_MIN;  // the picture slot of the last frame select
    // Realtime pace: the board time the thread's accesses and waits have
    // taken it to (written by the thread alone), when it next looks at
    // wall time, and the most it has fallen behind wall time.
    std::atomic<int64_t> due_ns{0};
    int64_t check_ns = 0;
    std::atomic<int64_t> lag_most_ns{0};
    // The kernel's id of the thread: a thread that stopped touching the board
    // is only taken as idle while it is blocked, not while it waits for a core.
    int tid = 0;
    // Its latest run of waits, where its accesses are (wait_run.h).
    wait_run waits;
};

struct board_clock {
    board_pace pace = board_pace::realtime;
    int64_t bus_ns = 200;
    int64_t stop_ns = 0;          // 0: no stop
    int64_t hold_ns = INT64_MAX;  // stop_ns, or never: a thread that reaches it is held
    int64_t skew_ns = FAST_SKEW_NS;
    int64_t picture_ns = 40000000;
    int64_t wall_origin_ns = 0;  // CLOCK_MONOTONIC at start
    uint64_t generation = 0;     // tells one board's clocks from an earlier one's
    sem_t* wake = nullptr;       // posted when a thread stops or exits

    std::mutex mu;  // guards `threads`, `resume_floor_ns` and the threads' idleness
    std::vector<std::unique_ptr<thread_clock>> threads;
    // Fast pace: a thread in pthread_join or idle adds nothing until it
    // carries on, so the captures' beat does not wait for it; it carries on
    // from at least the latest time the beat has settled, the time it would
    // have waited until anyway.
    int64_t resume_floor_ns = INT64_MIN;
    // Fast pace: a run-until's point; a thread whose clock reaches it waits
    // there (at_until) until it is moved on. INT64_MAX: none.
    int64_t until_ns = INT64_MAX;
    std::condition_variable until_cv;
    // Threads waiting for the slowest one.
    std::condition_variable skew_cv;
    int skew_waiters = 0;
    // Threads created but not yet registered: a run cannot be over while
    // one of them has still to start.
    std::atomic<int> starting{0};
    // The run's captures are finished: every thread that touches the board
    // from now on waits for the process to end (clock_hold_all).
    std::atomic<bool> over{false};

    board_pause pause;
};

int64_t monotonic_ns();

// How a board's clock is set up: its pace, the cost of a register access,
// the stop time (0: none) and the picture rate.
struct clock_config {
    board_pace pace = board_pace::realtime;
    uint32_t bus_ns = 200;
    double stop_s = 0;
    uint32_t fps = 25;
};

void clock_init(board_clock& c, const clock_config& s, sem_t* wake);
// Before the board is taken down.
void clock_release(board_clock& c);

// The calling thread's clock, registered on first use.
inline thread_clock& clock_self(board_clock& c);
inline int64_t clock_now(const board_clock& c, const thread_clock& t);
// The latest time any thread has reached.
int64_t clock_latest(board_clock& c);

// One register access. For the lightweight bridge the access costs bus_ns.
// In fast pace, a thread past the stop time is held here. Returns the
// thread's time after it, clock_now's.
inline int64_t clock_access(board_clock& c, thread_clock& t, bool costs);
// A poll that finds the FIFO full or a transfer in progress: the thread's
// time moves on to `until`, when the condition ends. In realtime the thread
// sleeps for it at its next access (never while it holds a model's lock).
inline void clock_wait_until(board_clock& c, thread_clock& t, int64_t until);
void clock_pause(board_clock& c, thread_clock& t, unsigned usec);
// A frame select: holds the thread to the next picture slot and returns its
// board time.
int64_t clock_picture(board_clock& c, thread_clock& t);

// For the thread wrapper: the creator's time, handed to the new thread.
int64_t clock_creator_time(board_clock& c);
void clock_inherit(int64_t start_ns);
void clock_set_joining(board_clock& c, bool joining);

// Pauses or resumes board time.
void clock_set_paused(board_clock& c, bool paused);
// Fast pace: holds every thread whose clock reaches `until_ns` there, or
// (INT64_MAX) lets those held go on.
void clock_set_until(board_clock& c, int64_t until_ns);
inline bool clock_paused(const board_clock& c) {
    return pause_on(c.pause);
}

// Never returns: the thread waits for the end of the run.
[[noreturn]] void clock_hold_forever();
// From now on every thread that touches the board is held there for good,
// at its next access, pause, frame select or look at the time.
void clock_hold_all(board_clock& c);
inline void clock_hold_if_over(const board_clock& c) {
    if (c.over.load(std::memory_order_acquire)) [[unlikely]]
        clock_hold_forever();
}

// The access path, inline: it runs for every register access.

// The clock clock_self last handed the calling thread, and the board
// generation it belongs to.
struct clock_self_cache {
    thread_clock* clock = nullptr;
    uint64_t generation = 0;
};
inline thread_local constinit clock_self_cache clock_self_last;
// Finds or registers the thread's clock on `c`, and caches it.
thread_clock& clock_self_lookup(board_clock& c);

inline thread_clock& clock_self(board_clock& c) {
    // Generations start at 1: an empty cache never matches.
    const clock_self_cache& last = clock_self_last;
    if (last.generation == c.generation) [[likely]]
        return *last.clock;
    return clock_self_lookup(c);
}

// Fast pace, a thread at its limit: held while board time is paused, held
// for good once the run is over or at the stop time, lifted to the resume
// floor after idleness, held while it is too far ahead of the slowest
// running thread; then given its next limit. A pause and the run's end send
// every thread here by taking its limit away, so that an access looks at
// neither itself.
void clock_slow(board_clock& c, thread_clock& t);
// Marks the thread as held at the stop time and holds it there.
[[noreturn]] void clock_hold_at_stop(board_clock& c, thread_clock& t);
// Realtime pace: how far a thread's time may run ahead of wall time before
// it sleeps; how far behind it may fall before its time jumps forward (what
// the DAC plays then has a gap); and how much of its own time passes
// between two looks at wall time.
inline constexpr int64_t REALTIME_AHEAD_NS = 1000000;
inline constexpr int64_t REALTIME_LAG_NS = 40000000;
inline constexpr int64_t REALTIME_CHECK_NS = 250000;
// Realtime pace: the thread's time held between REALTIME_LAG_NS behind and
// REALTIME_AHEAD_NS ahead of wall time, asleep for the latter.
void clock_realtime_check(board_clock& c, thread_clock& t);
// How far the thread's time is behind wall time now (0 when it is not).
int64_t clock_lag(const board_clock& c, const thread_clock& t);

// Realtime board time: wall time since the start, less the time paused.
inline int64_t clock_realtime_now(const board_clock& c) {
    if (pause_on(c.pause)) [[unlikely]]
        return c.pause.paused_at_ns.load(std::memory_order_relaxed);
    return monotonic_ns() - c.wall_origin_ns - c.pause.wall_ns.load(std::memory_order_relaxed);
}

inline int64_t clock_now(const board_clock& c, const thread_clock& t) {
    if (c.pace == board_pace::fast) return t.now_ns.load(std::memory_order_relaxed);
    return t.due_ns.load(std::memory_order_relaxed);
}

inline int64_t clock_access(board_clock& c, thread_clock& t, bool costs) {
    t.touches.store(t.touches.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (c.pace == board_pace::fast) {
        int64_t now = t.now_ns.load(std::memory_order_relaxed);
        if (now >= t.limit_ns.load(std::memory_order_relaxed)) [[unlikely]] {
            clock_slow(c, t);
            now = t.now_ns.load(std::memory_order_relaxed);
        }
        if (costs) {
            now += c.bus_ns;
            t.now_ns.store(now, std::memory_order_relaxed);
        }
        return now;
    }
    if (c.pause.paused.load(std::memory_order_relaxed)) [[unlikely]]
        pause_hold(c.pause);
    clock_hold_if_over(c);
    if (costs) {
        const int64_t due = t.due_ns.load(std::memory_order_relaxed) + c.bus_ns;
        t.due_ns.store(due, std::memory_order_relaxed);
        // With free accesses nothing else moves the thread's time on.
        if (due >= t.check_ns || c.bus_ns == 0) [[unlikely]]
            clock_realtime_check(c, t);
    }
    return t.due_ns.load(std::memory_order_relaxed);
}

inline void clock_wait_until(board_clock& c, thread_clock& t, int64_t until) {
    // A condition that never ends costs the poll its access time only, so
    // that the program's poll bound runs out as on the board.
    if (until == INT64_MAX) return;
    if (c.pace != board_pace::fast) {
        if (until > t.due_ns.load(std::memory_order_relaxed))
            t.due_ns.store(until, std::memory_order_relaxed);
        return;
    }
    if (until > t.now_ns.load(std::memory_order_relaxed))
        t.now_ns.store(until, std::memory_order_relaxed);
}

}  // namespace sim
