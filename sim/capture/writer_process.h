// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A capture file's writer in a small process of its own, forked when the
// file is made. A process killed (SIGKILL) in the middle of a write leaves
// what the kernel had copied up to the page it was at; the board hands its
// writer whole pieces (rows, pictures) and waits for each to be written, so
// a kill of the board leaves none cut. The kill does not reach the writer
// (a kill of the board's process group would); it finishes what it has and
// ends when the board's end of its socket closes.

#include <sys/types.h>

#include <initializer_list>

namespace sim {

// Forks the writer. The child ignores SIGINT and SIGTERM (a Ctrl-C reaches
// the whole process group: the board finishes the file), closes every
// descriptor but `keep` and its end of the socket (a socket held there
// would keep another writer from seeing the board go), and runs
// `body(sock, ctx)`, which makes async-signal-safe calls only; the child
// ends with _exit when it returns. The board's end of the socket goes to `*board_end`. -1, errno
// set, when the writer could not be made.
pid_t writer_start(std::initializer_list<int> keep, void (*body)(int sock, void* ctx), void* ctx,
                   int* board_end);
// Waits for a writer that was told to end, or whose socket the board
// closed; `pid` is -1 after.
void writer_wait(pid_t& pid);

}  // namespace sim
