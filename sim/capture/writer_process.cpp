// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/writer_process.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

// In the child: no allocation. The gaps between the kept descriptors are
// closed from the lowest up.
void close_all_but(std::initializer_list<int> keep, int sock) {
    // The socket takes one of the eight places; beyond seven valid descriptors in keep, the rest
    // would be closed.
    std::array<int, 8> kept{};
    size_t n = 0;
    kept[n++] = sock;
    for (int fd : keep)
        if (fd >= 0 && n < kept.size()) kept[n++] = fd;
    unsigned from = 0;
    // With 3 and 7 kept this closes 0 to 2, 4 to 6, then 8 and up.
    for (;;) {
        int next = -1;  // the lowest kept descriptor from `from` on
        for (size_t i = 0; i < n; ++i)
            if (kept[i] >= int(from) && (next < 0 || kept[i] < next)) next = kept[i];
        if (next < 0) break;
        // With descriptor 0 kept, next - 1 would wrap to the highest number and close everything,
        // hence the test.
        if (unsigned(next) > from) close_range(from, unsigned(next) - 1, 0);
        from = unsigned(next) + 1;
    }
    close_range(from, ~0U, 0);
}

}  // namespace

pid_t writer_start(std::initializer_list<int> keep, void (*body)(int sock, void* ctx), void* ctx,
                   int* board_end) {
    *board_end = -1;
    int sock[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, nullptr);
        sigaction(SIGTERM, &ignore, nullptr);
        // This also closes the child's copy of sock[0]; held open, it would keep the child from
        // ever seeing end of file.
        close_all_but(keep, sock[1]);
        body(sock[1], ctx);
        _exit(0);
    }
    // close may change errno, so fork's is saved first.
    const int err = errno;
    close(sock[1]);
    if (pid < 0) {
        close(sock[0]);
        errno = err;
        return -1;
    }
    *board_end = sock[0];
    return pid;
}

void writer_wait(pid_t& pid) {
    if (pid > 0) {
        int ws = 0;
        // An interrupted wait is retried; another error ends the loop.
        while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
        }
    }
    pid = -1;
}

}  // namespace sim
