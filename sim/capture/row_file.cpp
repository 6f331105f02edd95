// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/row_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/capture/writer_process.h"

namespace sim {

namespace {

// Rows gathered before they are written without being asked.
constexpr size_t kGather = 1 << 20;
// A tail up to this size is moved along in place; a longer one is copied
// into a new file that then takes the old one's name.
constexpr uint64_t kMoveInPlace = 4 << 20;
// The memory shared with the writer, mapped before it is forked (only the
// pages used take room), and what it keeps of them after an ask.
constexpr size_t kShared = size_t(16) << 20;
constexpr size_t kSharedKept = 2 * kGather;

// What the writer is asked to do with the file that comes with the ask.
enum class write_op : uint32_t {
    append,  // the rows, then the tail, at `written`
    insert,  // the rows at `at`, those from there on moved along, then the tail
    end,     // no file: the writer ends
};

// The shared memory holds the rows from its start, then (insert) room for
// the rows moved along, then the tail.
struct write_ask {
    write_op op = write_op::end;
    uint64_t at = 0;
    uint64_t written = 0;  // the file's whole rows, before the tail
    uint64_t rows = 0;
    uint64_t moved = 0;
    uint64_t tail = 0;
};

struct write_done {
    int error = 0;      // errno of the failure, or 0
    uint64_t done = 0;  // append: the bytes that did go in
};

// Writes all of `data` at `at` (or appends, at -1); false on any failure,
// with errno set and what did go in `*done`.
bool write_all(int fd, std::string_view data, off_t at, size_t* done = nullptr) {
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

// The writer runs in a child forked from a process with threads
// (writer_process.h): it makes async-signal-safe calls only (no
// allocation, no locks).

write_done writer_append(int fd, const char* shared, const write_ask& a) {
    size_t done = 0;
    if (write_all(fd, {shared, size_t(a.rows + a.tail)}, off_t(a.written), &done)) return {};
    return {errno, done};
}

// The rows moved along are read in after the new ones. The part that lies
// past the old end is written first: when the disk cannot take it the file
// is cut back as it was, whole.
write_done writer_insert(int fd, char* shared, const write_ask& a) {
    if (!read_all(fd, shared + a.rows, size_t(a.moved), off_t(a.at))) return {errno, 0};
    const std::string_view all(shared, size_t(a.rows + a.moved + a.tail));
    const size_t inside = size_t(a.moved);
    if (!write_all(fd, all.substr(inside), off_t(a.written)) ||
        !write_all(fd, all.substr(0, inside), off_t(a.at)))
        return {errno, 0};
    return {};
}

// The ask, with the file's descriptor in `*fd` (-1 for none); false when
// the board is gone.
bool writer_receive(int sock, write_ask* a, int* fd) {
    *fd = -1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    auto* to = reinterpret_cast<char*>(a);
    size_t got = 0;
    while (got < sizeof *a) {
        iovec io{to + got, sizeof *a - got};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(sock, &m, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                memcpy(fd, CMSG_DATA(c), sizeof(int));
        }
        got += size_t(n);
    }
    return true;
}

// The writer: each ask in, what came of it out, until the board is gone.
void writer(int sock, void* ctx) {
    char* shared = static_cast<char*>(ctx);
    for (;;) {
        write_ask a;
        int fd = -1;
        if (!writer_receive(sock, &a, &fd) || a.op == write_op::end) return;
        write_done d{EBADF, 0};
        if (fd >= 0) {
            d = a.op == write_op::append ? writer_append(fd, shared, a)
                                         : writer_insert(fd, shared, a);
            close(fd);
        }
        if (send(sock, &d, sizeof d, MSG_NOSIGNAL) != ssize_t(sizeof d)) return;
    }
}

// Sends the ask with the file and waits for what came of it; false (errno
// set) when the writer could not be reached.
bool ask_writer(row_file& f, write_ask a, write_done* d) {
    iovec io{&a, sizeof a};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    if (a.op != write_op::end) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &f.fd, sizeof(int));
    }
    ssize_t n;
    while ((n = sendmsg(f.to_writer, &m, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n != ssize_t(sizeof a)) {
        errno = EPIPE;
        return false;
    }
    if (a.op == write_op::end) return true;
    while ((n = recv(f.to_writer, d, sizeof *d, MSG_WAITALL)) < 0 && errno == EINTR) {
    }
    if (n != ssize_t(sizeof *d)) {
        errno = EPIPE;
        return false;
    }
    return true;
}

// Hands `rows` (and the tail) to the writer for `op`; false with errno set
// when it could not be written, `*done` then the bytes that did go in. The
// caller sees that they fit in the shared memory.
bool hand_over(row_file& f, write_op op, uint64_t at, std::string_view rows, size_t* done) {
    const uint64_t moved = op == write_op::insert ? f.written - at : 0;
    const size_t used = size_t(rows.size() + moved + f.tail.size());
    *done = 0;
    rows.copy(f.shared, rows.size());
    f.tail.copy(f.shared + rows.size() + moved, f.tail.size());
    write_done d;
    const bool asked = ask_writer(f, {op, at, f.written, rows.size(), moved, f.tail.size()}, &d);
    // A large ask (a long move) leaves no lasting room behind.
    if (used > kSharedKept && madvise(f.shared + kSharedKept, used - kSharedKept, MADV_REMOVE)) {
    }
    if (!asked) return false;
    *done = size_t(d.done);
    errno = d.error;
    return d.error == 0;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Ends the writer and waits for it.
void end_writer(row_file& f) {
    if (f.to_writer >= 0) {
        write_done none;
        ask_writer(f, {}, &none);
    }
    close_fd(f.to_writer);
    writer_wait(f.writer);
    if (f.shared) munmap(f.shared, kShared);
    f.shared = nullptr;
}

void fail(row_file& f, int err) {
    if (f.error == 0) f.error = err != 0 ? err : EIO;
    end_writer(f);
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
    if (f.fd < 0) return false;
    void* shared = mmap(nullptr, kShared, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    f.shared = shared == MAP_FAILED ? nullptr : static_cast<char*>(shared);
    if (f.shared) f.writer = writer_start({}, writer, f.shared, &f.to_writer);
    if (f.writer > 0) return true;
    const int err = errno;
    end_writer(f);
    close_fd(f.fd);
    errno = err;
    return false;
}

void row_file_add(row_file& f, std::string_view rows) {
    if (f.fd < 0) return;
    f.pending.append(rows);
    if (f.pending.size() >= kGather) row_file_flush(f);
}

bool row_file_flush(row_file& f) {
    if (f.fd < 0) return false;
    std::string_view rest = f.pending;
    while (!rest.empty()) {
        // Whole rows that fit with the tail (a row longer than all of the
        // shared memory goes in parts).
        const size_t room = kShared - f.tail.size();
        size_t n = rest.size();
        if (n > room) {
            const size_t end = rest.rfind('\n', room - 1);
            n = end == std::string_view::npos ? room : end + 1;
        }
        const std::string_view rows = rest.substr(0, n);
        size_t done = 0;
        if (!hand_over(f, write_op::append, f.written, rows, &done)) {
            // The whole rows that went in stay.
            const int err = errno;
            done = std::min(done, rows.size());
            const size_t whole = rows.rfind('\n', done == 0 ? 0 : done - 1);
            if (done > 0 && whole != std::string_view::npos) f.written += whole + 1;
            fail(f, err);
            return false;
        }
        f.written += n;
        rest.remove_prefix(n);
    }
    f.pending.clear();
    return true;
}

bool row_file_insert(row_file& f, uint64_t at, std::string_view rows) {
    if (!row_file_flush(f)) return false;
    if (at > f.written) at = f.written;
    size_t done = 0;
    bool ok;
    if (f.written - at <= kMoveInPlace &&
        rows.size() + (f.written - at) + f.tail.size() <= kShared) {
        ok = hand_over(f, write_op::insert, at, rows, &done);
        if (ok) f.written += rows.size();
    } else {
        ok = insert_by_copy(f, at, rows);
        if (ok) f.written += rows.size();
        // The new file has the rows only: the tail again after them.
        ok = ok && (f.tail.empty() || hand_over(f, write_op::append, f.written, {}, &done));
    }
    if (!ok) {
        fail(f, errno);
        return false;
    }
    return true;
}

bool row_file_close(row_file& f) {
    if (f.fd < 0) return f.error == 0;
    if (!row_file_flush(f)) return false;
    end_writer(f);
    if (close(f.fd) != 0) {
        f.fd = -1;
        if (f.error == 0) f.error = errno;
        return false;
    }
    f.fd = -1;
    return true;
}

}  // namespace sim
