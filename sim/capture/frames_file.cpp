// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/frames_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/capture/writer_process.h"

namespace sim {

namespace {

// The writer runs in a child forked from a process with threads
// (writer_process.h): it makes async-signal-safe calls only (no
// allocation, no locks). The picture goes from the shared memory to the
// file inside the kernel.
bool all(bool is_write, int fd, void* data, size_t n) {
    auto* at = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t got = is_write ? write(fd, at, n) : read(fd, at, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        n -= size_t(got);
    }
    return true;
}

int copy_picture(int fd, int shared, uint64_t n) {
    off_t from = 0;
    while (n > 0) {
        const ssize_t got = sendfile(fd, shared, &from, size_t(n));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0 ? ENOSPC : errno;
        n -= uint64_t(got);
    }
    return 0;
}

// The writer: each picture's size in, what came of it out, until the
// board is gone.
void writer(int sock, void* ctx) {
    const frames_file& f = *static_cast<const frames_file*>(ctx);
    for (;;) {
        uint64_t n = 0;
        if (!all(false, sock, &n, sizeof n)) return;
        int status = copy_picture(f.fd, f.shared, n);
        if (!all(true, sock, &status, sizeof status)) return;
    }
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Ends the writer (it sees its socket close) and waits for it.
void end_writer(frames_file& f) {
    close_fd(f.to_writer);
    f.from_writer = -1;
    writer_wait(f.writer);
    if (f.map) munmap(f.map, f.shared_bytes);
    f.map = nullptr;
    f.shared_bytes = 0;
    close_fd(f.shared);
}

// After a failure: the file is cut back to its whole pictures and closed.
bool fail(frames_file& f, int err) {
    end_writer(f);
    if (f.fd >= 0 && ftruncate(f.fd, off_t(f.written)) != 0) {
    }
    close_fd(f.fd);
    errno = err;
    return false;
}

}  // namespace

bool frames_open(frames_file& f, const std::string& path) {
    f = frames_file{};
    f.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f.fd < 0) return false;
    f.shared = memfd_create("shown-picture", MFD_CLOEXEC);
    if (f.shared < 0) return fail(f, errno);
    f.writer = writer_start({f.fd, f.shared}, writer, &f, &f.to_writer);
    if (f.writer < 0) return fail(f, errno);
    f.from_writer = f.to_writer;
    return true;
}

bool frames_write(frames_file& f, const uint8_t* pixels, size_t n) {
    if (f.fd < 0) {
        errno = EBADF;
        return false;
    }
    if (n > f.shared_bytes) {
        if (f.map) munmap(f.map, f.shared_bytes);
        f.map = nullptr;
        f.shared_bytes = 0;
        if (ftruncate(f.shared, off_t(n)) != 0) return fail(f, errno);
        void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, f.shared, 0);
        if (m == MAP_FAILED) return fail(f, errno);
        f.map = static_cast<uint8_t*>(m);
        f.shared_bytes = n;
    }
    memcpy(f.map, pixels, n);
    const uint64_t size = n;
    int status = 0;
    if (send(f.to_writer, &size, sizeof size, MSG_NOSIGNAL) != ssize_t(sizeof size))
        return fail(f, EPIPE);
    ssize_t got;
    while ((got = recv(f.from_writer, &status, sizeof status, MSG_WAITALL)) < 0 && errno == EINTR) {
    }
    if (got != ssize_t(sizeof status)) return fail(f, EPIPE);
    if (status != 0) return fail(f, status);
    f.written += n;
    return true;
}

bool frames_close(frames_file& f) {
    end_writer(f);
    if (f.fd < 0) return true;
    const bool ok = close(std::exchange(f.fd, -1)) == 0;
    return ok;
}

}  // namespace sim
