// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/board_run.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

std::string board_env(const std::string& out, const std::string& settings) {
    // A key is given once: fast pace unless `settings` names a pace.
    const bool paced = ("," + settings).find(",pace=") != std::string::npos;
    std::string list = paced ? "" : "pace=fast";
    if (!settings.empty()) list += (list.empty() ? "" : ",") + settings;
    return "FLOAT_BOARD=virtual," + list + ",out=" + out;
}

board_run run_on_board(const std::vector<std::string>& argv, const std::string& settings,
                       const std::string& cwd, double timeout_s) {
    board_run r;
    r.dir = make_temp_dir("run");
    r.out = r.dir + "/out";
    r.proc = run_program(argv, {board_env(r.out, settings)}, cwd.empty() ? r.dir : cwd, timeout_s);
    return r;
}

pid_t start_program(const std::vector<std::string>& argv, const std::string& env,
                    const std::string& cwd, const std::string& out_path) {
    // The processes a killed program leaves (its captures' writers) come to
    // this one, in the program's own process group, for kill_and_wait.
    static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)reaper;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        const char* out = out_path.empty() ? "/dev/null" : out_path.c_str();
        if (!freopen(out, "w", stdout)) _exit(126);
        if (!freopen("/dev/null", "w", stderr)) _exit(126);
        putenv(const_cast<char*>(env.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    return pid;
}

int run_and_signal(const std::vector<std::string>& argv, const std::string& env,
                   const std::string& cwd, const std::string& ready, int sig,
                   std::string* out_text) {
    const std::string out_path = cwd + "/stdout.txt";
    const pid_t pid = start_program(argv, env, cwd, out_path);
    // Polls the output for the marker; gives up after a generous while.
    for (int i = 0; i < 6000 && read_file(out_path).find(ready) == std::string::npos; ++i)
        usleep(10000);
    const int status = kill_and_wait(pid, sig);
    *out_text = read_file(out_path);
    return status;
}

int kill_and_wait(pid_t pid, int sig, bool* by_signal) {
    kill(pid, sig);
    int ws = 0;
    waitpid(pid, &ws, 0);
    // A writer finishes what it was handed once the program is gone: the
    // files are whole once it has ended too.
    while (waitpid(-pid, nullptr, 0) > 0 || errno == EINTR) {
    }
    if (by_signal) *by_signal = !WIFEXITED(ws);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}
