// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The snapshot files a run keeps: at most a bound of them, an even spread
// over the whole run (as the contact sheet keeps its thumbnails, see
// even_spread.h) plus the latest. A file let go is removed. With a bound
// of at least CONTACT_MAX every thumbnail on the contact sheet has its
// file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/capture/even_spread.h"

namespace sim {

struct snapshot_files {
    size_t bound = 0;  // 0: every file is kept
    even_spread spread;
    std::vector<std::string> kept;  // the spread's files, oldest first
    std::string latest;             // the last file written
    bool latest_kept = false;       // whether it is one of `kept`
};

// Counts a snapshot file just written and removes those no longer kept.
void snapshot_files_add(snapshot_files& f, const std::string& path);

// The key snapshots in the capture folder `out` (snap/key-NNN.png). The
// window writes them, and the folder held none of them when the run
// started, so those there at its end are the run's own.
uint64_t key_snapshots_in(const std::string& out);

}  // namespace sim
