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

// For a death test: a folder of the test's own that TMPDIR names while it
// lives. The death test's child runs the test again from its start and
// dies without cleaning up, so every folder it makes (make_temp_dir) lies
// inside this one, which the parent removes.
struct death_test_folder {
    std::string dir;
    std::string old_tmpdir;
    bool had_tmpdir = false;
    death_test_folder();
    ~death_test_folder();
    death_test_folder(const death_test_folder&) = delete;
    death_test_folder& operator=(const death_test_folder&) = delete;
};
std::string read_file(const std::string& path);
