// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A file of text rows (events.csv, trace.csv) that always ends on a whole
// row: rows are gathered in memory and handed to the kernel only in whole
// rows, and a write that the disk could not take whole (a full disk) is cut
// back to the last whole row, after which the file takes no more.
//
// A process killed (SIGKILL) in the middle of a write leaves what the
// kernel had copied up to the page it was at, and a row that crosses a
// page is cut there. So the rows are written by a small process of the
// file's own, forked when the file is made: it is handed each batch of
// whole rows through shared memory, and the board waits for it to be
// written. The file's descriptor goes with each batch, so that the board's
// stays the one written (an insert by copy puts a new file in its place).
// A kill of the board does not reach the writer (a kill of the board's
// process group would); it finishes the batch it has and ends when the
// board is gone.
//
// A file may end on a tail that is not a row (a JSON array's closing
// bracket): it is written after the rows at every flush and written over
// by the next rows, so that the file is whole after every flush.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct row_file {
    int fd = -1;
    std::string path;
    pid_t writer = -1;       // the process that writes the rows
    int to_writer = -1;      // a socket: a batch asked for, with the file; what came of it
    char* shared = nullptr;  // memory both see: what the writer is asked to write
    std::string pending;     // whole rows not yet written
    uint64_t written = 0;    // bytes in the file, all whole rows, before the tail
    std::string tail;        // after the rows, ending in '\n'; set before the first flush
    int error = 0;           // errno of the first failure; the file is closed then
};

// Makes (or empties) `path`; false, with errno set, when it cannot be made.
bool row_file_open(row_file& f, const std::string& path);
inline bool row_file_ok(const row_file& f) {
    return f.fd >= 0;
}
// Adds one or more whole rows (each ending in '\n'); they are written once
// enough have gathered, or at the next row_file_flush.
void row_file_add(row_file& f, std::string_view rows);
// Hands what is gathered to the kernel. False after a failure, with
// f.error set (once the file failed, every later call returns false).
bool row_file_flush(row_file& f);
// Puts `rows` in the file at byte `at`, before the rows written from there
// on, which move along: for a row that comes after rows later than it were
// written. Flushes first.
bool row_file_insert(row_file& f, uint64_t at, std::string_view rows);
// Flushes and closes; false (f.error set) when anything failed.
bool row_file_close(row_file& f);

}  // namespace sim
