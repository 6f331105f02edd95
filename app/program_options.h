// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// --help and --version, understood only as a program's first argument (a
// file of that name is still reached as ./--help). Kept apart from the entry
// sequences, which take their arguments as file names.

#include <cstdio>
#include <cstring>

#ifndef FLOAT_VERSION
#define FLOAT_VERSION "unknown"
#endif

// Prints the usage or the version and returns 0 when argv[1] asks for one;
// returns -1 otherwise.
inline int program_options(int argc, char** argv, const char* name, const char* usage) {
    if (argc < 2) return -1;
    if (strcmp(argv[1], "--help") == 0) {
        fputs(usage, stdout);
        return 0;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("%s %s\n", name, FLOAT_VERSION);
        return 0;
    }
    return -1;
}
