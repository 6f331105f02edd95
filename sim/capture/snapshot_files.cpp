// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/snapshot_files.h"

#include <dirent.h>

#include <cstdio>
#include <string_view>

#include "sim/capture/capture_names.h"

namespace sim {

void snapshot_files_add(snapshot_files& f, const std::string& path) {
    if (f.bound == 0) return;
    // The latest stays until the next is written, whether or not the
    // spread keeps it. A file already gone (taken away by the user) is no
    // failure.
    if (!f.latest.empty() && !f.latest_kept) std::remove(f.latest.c_str());
    f.latest = path;
    f.latest_kept = spread_take(f.spread);
    if (!f.latest_kept) return;
    f.kept.push_back(path);
    spread_thin(f.spread, f.bound, f.kept, [&](const std::string& gone) {
        if (gone == path)
            f.latest_kept = false;
        else
            std::remove(gone.c_str());
    });
}

uint64_t key_snapshots_in(const std::string& out) {
    DIR* dir = opendir((out + "/" + SNAP_DIR).c_str());
    if (!dir) return 0;
    uint64_t n = 0;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.starts_with("key-") && is_board_snapshot_name(name)) ++n;
    }
    closedir(dir);
    return n;
}

}  // namespace sim
