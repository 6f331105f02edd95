// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs a program as a child process and collects what it printed.

#include <string>
#include <vector>

struct proc_result {
    int status = -1;  // exit status, or 128 + signal number
    bool timed_out = false;
    std::string out;  // standard output
    std::string err;  // standard error
};

// `env` entries (KEY=VALUE) are added to, or replace, the inherited
// environment; an entry "KEY" alone removes KEY. A run that outlasts
// `timeout_s` is killed and reported as timed out.
proc_result run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& cwd = "", double timeout_s = 120);

// A fresh empty folder under the test's temporary directory.
std::string make_temp_dir(const std::string& tag);
std::string read_file(const std::string& path);
