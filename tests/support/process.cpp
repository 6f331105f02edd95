// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

// Runs programs for the tests and looks after their temporary folders. run_program forks, executes
// the program with a merged environment, and gathers both output streams through pipes until they
// close or time runs out. Folders from make_temp_dir are noted in one shared list, which is
// cleared from disk at exit. death_test_folder redirects TMPDIR, which make_temp_dir reads on each
// call, so folders made during its life land inside its own.
extern char** environ;

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string s(*e);
        auto eq = s.find('=');
        if (eq != std::string::npos) vars[s.substr(0, eq)] = s;
    }
    // Extras override inherited variables, and a later entry wins over an earlier one; a bare name
    // without "=" removes the variable.
    for (const auto& s : extra) {
        auto eq = s.find('=');
        if (eq == std::string::npos)
            vars.erase(s);
        else
            vars[s.substr(0, eq)] = s;
    }
    std::vector<std::string> out;
    for (auto& [k, v] : vars) out.push_back(v);
    return out;
}

}  // namespace

proc_result run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& cwd, double timeout_s) {
    proc_result r;
    int out_pipe[2], err_pipe[2];
    // Close-on-exec drops the child's spare pipe ends at execve, while the dup2 copies on 1 and 2
    // stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return r;

    std::vector<std::string> envs = merged_env(env);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : envs) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // execve does not search PATH, so argv[0] must be a path; a relative one is resolved after
        // the chdir.
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    // While the parent held a write end, its reads would never see the end of the stream.
    close(out_pipe[1]);
    close(err_pipe[1]);

    const double deadline = now_s() + timeout_s;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        // Worked out anew each round, so steady output cannot extend the time limit.
        int left_ms = int((deadline - now_s()) * 1000);
        if (left_ms <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(fds, 2, left_ms);
        if (n < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor, so a closed stream is skipped here. A hang-up
            // still leads to a read, which fetches remaining output before the end shows.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? r.out : r.err).append(buf, size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(ws))
        r.status = WEXITSTATUS(ws);
    else if (WIFSIGNALED(ws))
        r.status = 128 + WTERMSIG(ws);
    return r;
}

namespace {

// Folders made by make_temp_dir, removed when the test binary exits: a
// run's captures are up to a hundred megabytes, and a suite makes hundreds.
// FLOAT_KEEP_TEST_DIRS=1 keeps them for a look after a failure.
struct temp_dirs {
    std::vector<std::string> made;
    ~temp_dirs() {
        const char* keep = getenv("FLOAT_KEEP_TEST_DIRS");
        // Unset, empty and "0" all mean the folders are removed.
        if (keep && *keep && std::string(keep) != "0") return;
        for (const std::string& d : made) {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
};

temp_dirs& made_dirs() {
    static temp_dirs dirs;
    return dirs;
}

}  // namespace

std::string make_temp_dir(const std::string& tag) {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/float-" + tag + "-XXXXXX";
    std::vector<char> s(tmpl.begin(), tmpl.end());
    s.push_back('\0');
    // mkdtemp fills in the X's in place, hence the writable copy; on failure the name is empty and
    // nothing is noted.
    if (!mkdtemp(s.data())) return "";
    made_dirs().made.push_back(s.data());
    return std::string(s.data());
}

death_test_folder::death_test_folder() : dir(make_temp_dir("death")) {
    const char* old = getenv("TMPDIR");
    // Remembers whether TMPDIR existed at all, so that an unset variable is unset again and not
    // left empty.
    had_tmpdir = old != nullptr;
    if (old) old_tmpdir = old;
    setenv("TMPDIR", dir.c_str(), 1);
}

death_test_folder::~death_test_folder() {
    if (had_tmpdir)
        setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::error_code ec;
    // The folder is also on the shared list; removing it again at exit finds nothing and does no
    // harm.
    std::filesystem::remove_all(dir, ec);
}

// A file that cannot be opened gives empty text, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
