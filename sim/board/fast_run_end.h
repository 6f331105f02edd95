// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How a fast-paced run ends.
//
// Each thread that touches the board keeps its own clock (clock.h), in one
// of four states: running; held for good at the stop time, which its clock
// reached at an access, pause or frame select; waiting in pthread_join,
// where it adds nothing until the thread it waits for has ended; or ended.
// A running thread may also be idle (idle_threads.h): blocked on something
// outside board time, such as a pipe or a sleep. The run's watcher marks it
// so; it then holds nobody back (neither the skew bound nor the captures'
// beat waits for it) and, like a thread back from pthread_join, carries on
// from at least the time the beat has settled meanwhile.
//
// The run is over, and ends as a stop, once every thread has reached the
// stop time, has ended, waits in pthread_join, or is idle, and at least one
// reached the stop time or is idle: ending it then loses nothing the
// program would still do before the stop time, and keeps runs identical.
// Threads that all ended or wait for each other with nobody at the stop
// time are a program ending by itself: its exit finishes the run.
//
// A thread paused with the board, or at work inside it for long (a
// snapshot, a wait for the recorder), is not idle whatever its touches say.
//
// The same states say which board time no thread can add anything before
// any more: the captures' beat writes the event rows before it.

#include <cstdint>

#include "sim/board/idle_threads.h"
#include "sim/capture/events.h"
#include "sim/models/clock.h"

namespace sim {

struct fast_end_watch {
    idle_watch idle;
    uint64_t pauses = 0;  // pauses of board time seen so far
};

// The watcher's look at the threads at wall time `wall_now_ns`: marks
// those gone idle, and says whether a run with a stop time is over.
// `busy`: some thread is at work inside the board for long.
bool fast_run_ended(board_clock& c, fast_end_watch& w, bool busy, int64_t wall_now_ns);

// The rule itself, for a watch of threads that nothing else holds up.
bool fast_run_over(board_clock& c, idle_watch& w, int64_t wall_now_ns);

// The event rows the beat may write (events_settle): before the earliest
// clock of a running thread that is not idle, and with a thread in
// pthread_join or idle before at most the latest clock any thread has
// reached, which that thread then carries on from. `late_from_ns`: the
// time at which a row may still come (a dry spell of the DAC under way).
// before_ns is INT64_MIN while nothing can be said (no thread has touched
// the board, or one is about to start at its creator's time).
events_settled fast_settled(board_clock& c, int64_t late_from_ns);

}  // namespace sim
