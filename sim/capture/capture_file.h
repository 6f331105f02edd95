// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A capture file that is closed whatever happens; closing it on purpose
// says whether everything reached the file.

#include <cerrno>
#include <cstdio>

#include "common/file_handle.h"

namespace sim {

using file_ptr = unique_file;

// Flushes and closes; false with errno set when a write or the close failed.
inline bool file_close_checked(file_ptr& f) {
    if (!f) return true;
    const bool had_error = ferror(f.get()) != 0;
    const int saved = errno;
    const bool closed = fclose(f.release()) == 0;
    if (had_error && closed) errno = saved != 0 ? saved : EIO;
    return closed && !had_error;
}

}  // namespace sim
