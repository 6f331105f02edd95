// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Pictures of the mixer output: snapshots, their thumbnails and the contact
// sheet that lays them out with picture number and board time.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/capture/deflater.h"
#include "sim/capture/png_file.h"
#include "sim/capture/snapshot_png.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"

namespace sim {

// The mixer's output picture as it is at this moment: black background,
// layer 1's placeholder outline, layer 2 with the frame reader's picture.
// All black while the mixer is stopped.
void mixer_compose(const mixer& m, const frame_view& layer2, rgb_image& out);
// Layer 1's placeholder: an outline of this colour and width, as snapshots
// and the live window both draw it.
inline constexpr uint8_t PLACEHOLDER_RGB[3] = {0x60, 0x90, 0x60};
inline constexpr int PLACEHOLDER_OUTLINE = 3;

// Row `y` of the same picture, MIX_OUT_WIDTH * 3 bytes: a snapshot is
// composed and encoded a row at a time, without the whole picture in memory.
void mixer_compose_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row);
// The same for a row buffer that holds row y - 1 (anything when y is 0):
// only what differs from it is written. Says which columns are layer 2's
// pixels and whether the rest is row y - 1's.
row_shape mixer_compose_next_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row);

// Shrinks by an integer factor, averaging each factor x factor square.
rgb_image shrink(const rgb_image& in, int factor);

// The same, fed a row at a time: after `height` rows `out` holds what shrink
// gives for the whole picture. Rows told to repeat the row above outside
// their [x0, x1) are only summed inside it; where a square of such rows
// repeats the square above, its output is copied from there.
struct row_shrinker {
    int factor = 1;
    int rows_in = 0;
    rgb_image out;
    // Per input column and colour, the sum over the rows of the output row
    // being made (at most factor * 255: a factor up to 257 fits).
    std::vector<uint16_t> sums;
    // The last row given that did not repeat the one above, and how many
    // rows since (itself included) are still to be added to `sums` outside
    // the byte columns [b0, b1), which are added as they come.
    std::vector<uint8_t> base;
    unsigned pending = 0;
    size_t b0 = 0, b1 = 0;
    int base_row = -1;              // input row `base` came with
    bool last_pure = false;         // the last square was base's outside [b0, b1)
    std::vector<uint8_t> quotient;  // sum -> sum / factor^2, for small factors
};
void shrink_begin(row_shrinker& s, int width, int height, int factor);
void shrink_row(row_shrinker& s, const uint8_t* row, row_shape shape = {});

struct snapshot {
    uint64_t picture;
    int64_t t_ns;
    rgb_image thumb;
    // While it waits for the sheet, a kept thumbnail's rows are held here as
    // the sheet's file takes them (see contact_add) and `thumb.rgb` is
    // empty.
    std::vector<uint8_t> packed;
};

inline constexpr int CONTACT_COLUMNS = 6;
inline constexpr int THUMB_FACTOR = 6;  // 1920x1080 -> 320x180

rgb_image contact_sheet(const std::vector<snapshot>& snaps);
// Writes the same picture as a PNG file, from the thumbnails' rows as they
// are held. False, with errno set, when the file could not be written.
bool contact_sheet_write(const std::string& path, const std::vector<snapshot>& snaps);

// The snapshots a contact sheet shows: every one while there are at most
// CONTACT_MAX, then evenly thinned (every second one dropped, and from then
// on only every 2nd, 4th, ... snapshot taken), so that a long run's sheet
// and memory stay bounded while still spanning the whole run.
inline constexpr size_t CONTACT_MAX = 60;

struct contact_thumbs {
    std::vector<snapshot> kept;
    uint64_t offered = 0;  // snapshots taken so far
    uint64_t stride = 1;   // only every stride-th snapshot is kept
    // Packing's state and buffers, made with the first thumbnail kept and
    // reused, so that memory stays as it was once the sheet is full:
    deflater packer;
    std::vector<uint8_t> scratch;                    // a thumbnail being packed
    png_segment segment, head, tail;                 // a row of it, its parts
    std::vector<std::vector<uint8_t>> spare_packed;  // room for thumbnails to come
    bool room_taken = false;
};

// Whether the next snapshot will be kept: its thumbnail is only worth
// making then.
bool contact_wants_next(const contact_thumbs& c);
// Counts the next snapshot, keeping a packed copy of `thumb` when
// contact_wants_next said so (and a thumbnail is given). Its columns
// [x0, x1), where a layer's pixels change from row to row, are held as they
// are; the rest is deflated.
void contact_add(contact_thumbs& c, uint64_t picture, int64_t t_ns, const rgb_image* thumb,
                 int x0 = 0, int x1 = 0);
// The same with the snapshot's own thumbnail, whose pixels are let go.
void contact_add(contact_thumbs& c, snapshot&& s);
std::string snapshot_caption(uint64_t picture, int64_t t_ns);

}  // namespace sim
