// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Owner of an open stdio stream, the one every part uses: the players'
// routines borrow the raw FILE* and the owner closes it when the playback
// that opened it ends, on every path; the virtual board's captures close
// theirs the same way.

#include <cstdio>
#include <memory>

struct file_closer {
    void operator()(FILE* fp) const {
        if (fp) fclose(fp);
    }
};
using unique_file = std::unique_ptr<FILE, file_closer>;

inline unique_file open_file(const char* name, const char* mode) {
    return unique_file(fopen(name, mode));
}
