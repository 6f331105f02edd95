#pragma once
// Shared by the end-to-end runs of the programs on the virtual board: demo
// media made once per test binary, reading captures, and a run that is
// ended by a signal.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace board_e2e {

// Media under the programs' default names, from scripts/make-demo-media.
inline const std::string& media_dir() {
    static const std::string dir = [] {
        const std::string d = make_temp_dir("board-media");
        const proc_result r = run_program(
            {"/bin/bash", std::string(FLOAT_SOURCE_DIR) + "/scripts/make-demo-media", d, "2", "2"},
            {}, "", 120);
        EXPECT_EQ(r.status, 0) << r.err;
        return d;
    }();
    return dir;
}

inline std::string field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + key.size() + 4;
    return json.substr(from, json.find_first_of(",\n", from) - from);
}

inline std::vector<std::string> split(const std::string& line, char sep = ',') {
    std::vector<std::string> out;
    std::string f;
    for (char c : line) {
        if (c == sep) {
            out.push_back(f);
            f.clear();
        } else {
            f += c;
        }
    }
    out.push_back(f);
    return out;
}

inline std::vector<std::vector<std::string>> events_of(const std::string& csv,
                                                       const std::string& kind) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        auto f = split(line);
        if (f.size() > 1 && f[1] == kind) rows.push_back(f);
    }
    return rows;
}

struct wav_facts {
    bool ok = false;
    int channels = 0, rate = 0, width = 0;
    long frames = 0;
};

// Opened by Python's wave module: a reader of its own, not the board's.
inline wav_facts read_wav(const std::string& path) {
    const proc_result r = run_program(
        {"/usr/bin/python3", "-c",
         "import sys, wave\nw = wave.open(sys.argv[1])\nprint(w.getnchannels(), w.getframerate(), "
         "w.getsampwidth(), w.getnframes())",
         path},
        {});
    wav_facts f;
    std::istringstream in(r.out);
    if (r.status == 0 && (in >> f.channels >> f.rate >> f.width >> f.frames)) f.ok = true;
    return f;
}

inline std::string board_env(const std::string& out, const std::string& extra) {
    return "FLOAT_BOARD=virtual,pace=fast,quiet=1,out=" + out + (extra.empty() ? "" : "," + extra);
}

// Starts a program, waits until its standard output shows `ready`, sends
// `sig` and collects the exit status.
inline int run_and_signal(const std::vector<std::string>& argv, const std::string& env,
                          const std::string& cwd, const std::string& ready, int sig,
                          std::string* out_text) {
    const std::string out_path = cwd + "/stdout.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (!freopen(out_path.c_str(), "w", stdout)) _exit(126);
        if (!freopen("/dev/null", "w", stderr)) _exit(126);
        putenv(const_cast<char*>(env.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // Polls the output for the marker; gives up after a generous while.
    for (int i = 0; i < 6000 && read_file(out_path).find(ready) == std::string::npos; ++i)
        usleep(10000);
    kill(pid, sig);
    int ws = 0;
    waitpid(pid, &ws, 0);
    *out_text = read_file(out_path);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

}  // namespace board_e2e
