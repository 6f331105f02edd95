// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A program run as a process on the virtual board, and its captures. The
// board is always named: these runs never reach real hardware.

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/capture/capture_names.h"
#include "tests/support/captures.h"
#include "tests/support/process.h"

struct board_run {
    proc_result proc;
    std::string dir;  // a fresh folder of the run's own
    std::string out;  // the capture folder, dir + "/out"

    json_object summary() const { return read_summary(out); }
    csv_table events() const { return read_events(out); }
    csv_table trace() const { return read_trace(out); }
    wav_data wav(const std::string& name = sim::AUDIO_FILE) const {
        return read_wav(out + "/" + name);
    }
    std::string file(const std::string& name) const { return read_file(out + "/" + name); }
};

// FLOAT_BOARD=virtual,pace=fast[,SETTINGS],out=OUT (without pace=fast when
// SETTINGS names a pace)
std::string board_env(const std::string& out, const std::string& settings = "");

// Runs `argv` in fast pace with `settings` (e.g. "quiet=1,stop=2") added, in
// `cwd` (the run's own folder when empty).
board_run run_on_board(const std::vector<std::string>& argv, const std::string& settings = "",
                       const std::string& cwd = "", double timeout_s = 300);

// Starts `argv` in the background with `env` added, in `cwd`, in a process
// group of its own: its standard output goes to `out_path` (nowhere when
// empty), its standard error nowhere.
pid_t start_program(const std::vector<std::string>& argv, const std::string& env,
                    const std::string& cwd, const std::string& out_path = "");

// Sends `sig` to a program started with start_program and waits for it and
// for the processes it left (its captures' writers, which end once it is
// gone): its exit status, or 128 + the signal's number when the signal's
// default action ended it (`by_signal` then set).
int kill_and_wait(pid_t pid, int sig, bool* by_signal = nullptr);

// Starts a program with `env` (one KEY=VALUE) in `cwd`, waits until its
// standard output shows `ready`, sends `sig`, and gives the exit status
// (128 + signal number for a signal) and what it printed.
int run_and_signal(const std::vector<std::string>& argv, const std::string& env,
                   const std::string& cwd, const std::string& ready, int sig,
                   std::string* out_text);
