// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// For the live-view tests: an X server of the test's own, a program started
// in the background, the X tools that look at and type into its window, and
// the figures of a run.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/captures.h"
#include "tests/support/media.h"
#include "tests/support/process.h"

namespace live_test {

// A temporary folder of the test's own, removed when the test passed (the
// pictures of these runs are large).
struct scratch {
    std::string dir;
    explicit scratch(const std::string& tag) : dir(make_temp_dir(tag)) {}
    ~scratch() {
        if (!::testing::Test::HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

inline double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Xvfb on a display number it picks itself (-displayfd), ready for
// clients. A server that does not answer is started again (twice at most).
struct xvfb {
    pid_t pid = -1;
    std::string display;
    scratch logs{"xvfb"};
    std::string log = logs.dir + "/xvfb.log";

    xvfb() {
        for (int attempt = 0; attempt < 5 && display.empty(); ++attempt) {
            start();
            if (!display.empty() && (!answers() || !ours())) stop();
        }
    }
    ~xvfb() { stop(); }
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;

    void start() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int to = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(to, 1);
            dup2(to, 2);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: a server resets when its last client goes, and
            // drops a client that comes meanwhile. The tests' X tools come
            // and go while the program connects.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                   "-nolisten", "tcp", "-noreset", nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number, then the newline, and ends when the
        // second write finds the pipe closed: read up to the newline.
        std::string number;
        char c = 0;
        for (ssize_t n; (n = read(fds[0], &c, 1)) != 0 && number.size() < 16;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || c == '\n') break;
            number += c;
        }
        const bool whole = c == '\n';
        close(fds[0]);
        // Appended rather than ":" + std::string(...): GCC 12 warns wrongly
        // (-Wrestrict) on a literal added to a temporary string.
        if (whole && !number.empty()) display = std::string(":").append(number);
    }
    // Up to a client's first request, on a loaded machine too.
    bool answers() const {
        for (int i = 0; i < 50; ++i) {
            if (run_program({"/usr/bin/xdotool", "getdisplaygeometry"}, {"DISPLAY=" + display})
                    .status == 0)
                return true;
            usleep(100000);
        }
        return false;
    }
    // Two servers started at once may pick the same display number: the
    // one that lost exits, and a client of its display reaches the other.
    bool ours() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        display.clear();
    }
};

// A program running in the background in `cwd`, its output in files in
// `logs`.
struct background {
    pid_t pid = -1;
    std::string out_path, err_path;
    background(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& cwd, const std::string& logs) {
        out_path = logs + "/stdout.txt";
        err_path = logs + "/stderr.txt";
        pid = fork();
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            if (!freopen(out_path.c_str(), "w", stdout)) _exit(126);
            if (!freopen(err_path.c_str(), "w", stderr)) _exit(126);
            for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    // The exit status, or -1 when the program is still running after `timeout_s`.
    int wait(double timeout_s) {
        const double until = now_s() + timeout_s;
        int ws = 0;
        while (waitpid(pid, &ws, WNOHANG) == 0) {
            if (now_s() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &ws, 0);
                pid = -1;
                return -1;
            }
            usleep(20000);
        }
        pid = -1;
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }
    ~background() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    background(const background&) = delete;
    background& operator=(const background&) = delete;
};

inline proc_result x_tool(const std::string& display, const std::vector<std::string>& argv) {
    return run_program(argv, {"DISPLAY=" + display}, "", 30);
}

// The program's visible window, waited for.
inline std::string find_window(const std::string& display, pid_t pid, double timeout_s = 60) {
    const double until = now_s() + timeout_s;
    while (now_s() < until) {
        const proc_result r = x_tool(
            display, {"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        if (r.status == 0 && !r.out.empty()) return r.out.substr(0, r.out.find('\n'));
        usleep(100000);
    }
    return "";
}

inline std::string window_title(const std::string& display, const std::string& window) {
    std::string t = x_tool(display, {"/usr/bin/xdotool", "getwindowname", window}).out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

// Focuses the window and types a key into it (XTEST, as a person would).
inline void press(const std::string& display, const std::string& window, const std::string& key) {
    x_tool(display, {"/usr/bin/xdotool", "windowfocus", "--sync", window});
    x_tool(display, {"/usr/bin/xdotool", "key", key});
}

// Presses space until the title says the board is (or is no longer)
// paused: a loaded machine may lose a key. A key that came is seen in the
// title within a quarter of a second of the window's next look: it is
// pressed again only after long enough that a slow window would have
// shown it, since a second press that came would undo the first.
inline bool set_paused(const std::string& display, const std::string& window, bool paused) {
    for (int tries = 0; tries < 3; ++tries) {
        press(display, window, "space");
        for (int i = 0; i < 150; ++i) {
            const bool now = window_title(display, window).find("(paused)") != std::string::npos;
            if (now == paused) return true;
            usleep(100000);
        }
    }
    return false;
}

// A PNG file is whole once it ends with its IEND chunk.
inline bool png_whole(const std::string& path) {
    static const std::string iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    const std::string text = read_file(path);
    return text.size() > iend.size() &&
           text.compare(text.size() - iend.size(), iend.size(), iend) == 0;
}

// Waits for a PNG the program writes to be whole.
inline bool wait_for_png(const std::string& path, double timeout_s = 30) {
    const double until = now_s() + timeout_s;
    while (!png_whole(path)) {
        if (now_s() > until) return false;
        usleep(50000);
    }
    return true;
}

inline double number_after(const std::string& text, const std::string& word) {
    const size_t at = text.find(word);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + word.size());
}

}  // namespace live_test
