// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The contact sheet: the run's snapshots as thumbnails laid out with their
// picture number and board time, an even spread over the whole run.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/capture/even_spread.h"
#include "sim/capture/png_file.h"

namespace sim {

struct snapshot {
    uint64_t picture = 0;
    int64_t t_ns = 0;
    rgb_image thumb;  // none when the snapshot came without one
};

inline constexpr int CONTACT_COLUMNS = 6;

// The snapshots a contact sheet shows: every one while there are at most
// CONTACT_MAX, then evenly thinned (see even_spread.h), so that a long
// run's sheet and memory stay bounded while still spanning the whole run.
inline constexpr size_t CONTACT_MAX = 60;

struct contact_thumbs {
    std::vector<snapshot> kept;
    even_spread spread;
    // Room for a full sheet's thumbnails, taken with the first kept one and
    // reused, so that memory stays as it was once the first is kept.
    std::vector<std::vector<uint8_t>> spare;
    bool room_taken = false;
};

// Whether the next snapshot will be kept: its thumbnail is only worth
// making then.
bool contact_wants_next(const contact_thumbs& c);
// Counts the next snapshot, keeping a copy of `thumb` when
// contact_wants_next said so (and a thumbnail is given).
void contact_add(contact_thumbs& c, uint64_t picture, int64_t t_ns, const rgb_image* thumb);
// The same with the snapshot's own thumbnail.
void contact_add(contact_thumbs& c, const snapshot& s);

std::string snapshot_caption(uint64_t picture, int64_t t_ns);

// The sheet of these snapshots, whole.
rgb_image contact_sheet(const std::vector<snapshot>& snaps);
// Writes the same picture as a PNG file, a row of cells at a time. False,
// with errno set, when the file could not be written.
bool contact_sheet_write(const std::string& path, const std::vector<snapshot>& snaps);

}  // namespace sim
