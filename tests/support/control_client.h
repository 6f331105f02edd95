// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A client of a control socket in the test's own process, line by line.

#include <string>

struct client_socket {
    int fd = -1;
    std::string in;
    explicit client_socket(const std::string& path);
    ~client_socket();
    client_socket(const client_socket&) = delete;
    client_socket& operator=(const client_socket&) = delete;

    void send_line(const std::string& line);
    // The next line, or empty once the connection is over or nothing comes
    // for `wait_ms`.
    std::string line(int wait_ms = 5000);
};
