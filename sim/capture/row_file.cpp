// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/row_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

// Rows gathered before they are written without being asked.
constexpr size_t kGather = 1 << 20;
// A tail up to this size is moved along in place; a longer one is copied
// into a new file that then takes the old one's name.
constexpr uint64_t kMoveInPlace = 4 << 20;

bool write_all(int fd, std::string_view data, off_t at, size_t* done = nullptr);

void fail(row_file& f, int err) {
    if (f.error == 0) f.error = err != 0 ? err : EIO;
    if (f.fd >= 0) {
        // What reached the file beyond the last whole row goes again; the
        // tail comes back if the disk takes it.
        if (ftruncate(f.fd, off_t(f.written)) != 0) {
        }
        if (!f.tail.empty() && !write_all(f.fd, f.tail, off_t(f.written)) &&
            ftruncate(f.fd, off_t(f.written)) != 0) {
        }
        close(f.fd);
    }
    f.fd = -1;
    f.pending.clear();
}

// Writes all of `data` at `at` (or appends, at -1); false on any failure,
// with what did go in `*done`.
bool write_all(int fd, std::string_view data, off_t at, size_t* done) {
    if (done) *done = 0;
    while (!data.empty()) {
        const ssize_t n =
            at < 0 ? write(fd, data.data(), data.size()) : pwrite(fd, data.data(), data.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data.remove_prefix(size_t(n));
        if (done) *done += size_t(n);
        if (at >= 0) at += n;
    }
    return true;
}

// Appends whole rows at the file's end, `written` bytes in. A process
// killed (SIGKILL) in the middle of a write leaves what the kernel copied
// up to the page it was at: each write here goes at most to the row that
// crosses the next page of the file, so that such a kill cuts at most that
// one row, and only in the moment between its two pages.
bool append_rows(int fd, std::string_view rows, uint64_t written, size_t* done) {
    constexpr uint64_t kPage = 4096;
    *done = 0;
    while (!rows.empty()) {
        const size_t room = size_t(kPage - (written + *done) % kPage);
        size_t n = rows.size();
        if (n > room) {
            const size_t end = rows.find('\n', room - 1);
            n = end == std::string_view::npos ? rows.size() : end + 1;
        }
        size_t went = 0;
        const bool ok = write_all(fd, rows.substr(0, n), -1, &went);
        *done += went;
        if (!ok) return false;
        rows.remove_prefix(n);
    }
    return true;
}

bool read_all(int fd, char* to, size_t n, off_t at) {
    while (n > 0) {
        const ssize_t got = pread(fd, to, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        to += got;
        n -= size_t(got);
        at += got;
    }
    return true;
}

// The tail [at, written) moved along by rows.size(), rows put before it,
// in place. The part that lies past the old end is written first: when the
// disk cannot take it the file is cut back as it was, whole.
bool insert_in_place(row_file& f, uint64_t at, std::string_view rows) {
    std::string moved(rows.size() + size_t(f.written - at), '\0');
    rows.copy(moved.data(), rows.size());
    if (!read_all(f.fd, moved.data() + rows.size(), size_t(f.written - at), off_t(at)))
        return false;
    const std::string_view all = moved;
    const size_t inside = size_t(f.written - at);
    return write_all(f.fd, all.substr(inside), off_t(f.written)) &&
           write_all(f.fd, all.substr(0, inside), off_t(at));
}

// A new file with the rows put in, which takes the old one's name: a run
// killed on the way still leaves the old file whole.
bool insert_by_copy(row_file& f, uint64_t at, std::string_view rows) {
    const std::string part = f.path + ".part";
    const int to = open(part.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0) return false;
    std::vector<char> chunk(1 << 20);
    auto copy = [&](uint64_t from, uint64_t end) {
        while (from < end) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), end - from));
            if (!read_all(f.fd, chunk.data(), n, off_t(from)) ||
                !write_all(to, {chunk.data(), n}, -1))
                return false;
            from += n;
        }
        return true;
    };
    const bool ok = copy(0, at) && write_all(to, rows, -1) && copy(at, f.written) &&
                    rename(part.c_str(), f.path.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        close(to);
        unlink(part.c_str());
        errno = err;
        return false;
    }
    close(f.fd);
    f.fd = to;
    return true;
}

}  // namespace

bool row_file_open(row_file& f, const std::string& path) {
    f = row_file{};
    f.path = path;
    f.fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return f.fd >= 0;
}

void row_file_add(row_file& f, std::string_view rows) {
    if (f.fd < 0) return;
    f.pending.append(rows);
    if (f.pending.size() >= kGather) row_file_flush(f);
}

bool row_file_flush(row_file& f) {
    if (f.fd < 0) return false;
    if (f.pending.empty()) return true;
    // The tail goes with the last rows, over the one before.
    const size_t rows = f.pending.size();
    f.pending += f.tail;
    size_t done = 0;
    if (!append_rows(f.fd, f.pending, f.written, &done)) {
        if (done > rows) done = rows;
        // The whole rows that went in stay.
        const int err = errno;
        const size_t whole = f.pending.rfind('\n', done == 0 ? 0 : done - 1);
        if (done > 0 && whole != std::string::npos) f.written += whole + 1;
        fail(f, err);
        return false;
    }
    f.written += rows;
    f.pending.clear();
    if (!f.tail.empty() && lseek(f.fd, off_t(f.written), SEEK_SET) < 0) {
        fail(f, errno);
        return false;
    }
    return true;
}

bool row_file_insert(row_file& f, uint64_t at, std::string_view rows) {
    if (!row_file_flush(f)) return false;
    if (at > f.written) at = f.written;
    const bool ok =
        f.written - at <= kMoveInPlace ? insert_in_place(f, at, rows) : insert_by_copy(f, at, rows);
    if (!ok) {
        fail(f, errno);
        return false;
    }
    f.written += rows.size();
    if ((!f.tail.empty() && !write_all(f.fd, f.tail, off_t(f.written))) ||
        lseek(f.fd, off_t(f.written), SEEK_SET) < 0) {
        fail(f, errno);
        return false;
    }
    return true;
}

bool row_file_close(row_file& f) {
    if (f.fd < 0) return f.error == 0;
    if (!row_file_flush(f)) return false;
    if (close(f.fd) != 0) {
        f.fd = -1;
        if (f.error == 0) f.error = errno;
        return false;
    }
    f.fd = -1;
    return true;
}

}  // namespace sim
