// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/control_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Connects to a Unix stream socket and exchanges text lines over it, closing the descriptor when
// destroyed. Received bytes collect in `in`, from which line() cuts one line per call.
client_socket::client_socket(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    memcpy(a.sun_path, path.data(), path.size());
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << strerror(errno);
}

client_socket::~client_socket() {
    close(fd);
}

void client_socket::send_line(const std::string& line) {
    const std::string text = line + "\n";
    // MSG_NOSIGNAL turns a closed peer into a failed check instead of a SIGPIPE that ends the test
    // program.
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

std::string client_socket::line(int wait_ms) {
    for (;;) {
        const size_t nl = in.find('\n');
        if (nl != std::string::npos) {
            std::string l = in.substr(0, nl);
            in.erase(0, nl + 1);
            return l;
        }
        timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
        // The limit applies to each recv, not the whole line; 1500 ms becomes 1 s and 500000 us.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[65536];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return "";
        in.append(buf, size_t(n));
    }
}
