// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// shown.bgr0: every shown picture's pixels, one after another, whole
// pictures only, also after a hard kill.
//
// A process killed by SIGKILL in the middle of a write leaves what the
// kernel had copied up to the page it was at: part of a picture, which
// tools that read raw video take for the start of the next. So the file is
// written by a small process of its own, forked when the file is made: the
// board hands it each picture through shared memory and waits for it to be
// written. A kill of the board does not reach it (a kill of the board's
// process group would); it finishes the picture it has and ends when the
// board's end of the pipe closes.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

struct frames_file {
    int fd = -1;           // the file, kept to cut it back to whole pictures
    pid_t writer = -1;     // the process that writes it
    int to_writer = -1;    // a picture's size, when it is in `shared`
    int from_writer = -1;  // 0 when it is written, or the errno of the failure
    int shared = -1;       // memory both see (memfd), `shared_bytes` mapped at `map`
    uint8_t* map = nullptr;
    size_t shared_bytes = 0;
    uint64_t written = 0;  // bytes of whole pictures in the file
};

// False with errno set when the file or its writer could not be made.
bool frames_open(frames_file& f, const std::string& path);
inline bool frames_is_open(const frames_file& f) {
    return f.fd >= 0;
}
// Appends one picture; false with errno set when it could not be written
// whole (the file then ends on the last whole picture and is closed).
bool frames_write(frames_file& f, const uint8_t* pixels, size_t n);
// Ends the writer and closes the file; false with errno set when closing
// failed. Idempotent.
bool frames_close(frames_file& f);

}  // namespace sim
