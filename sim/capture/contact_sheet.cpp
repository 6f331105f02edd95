// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/contact_sheet.h"

#include <algorithm>
#include <cstdio>

#include "sim/capture/font.h"

namespace sim {

namespace {

constexpr uint8_t kSheetBackground = 0x30;
constexpr int kGap = 8;
constexpr int kCaptionHeight = 22;
constexpr int kCaptionScale = 2;

// Copies `src` with its top left corner at (x, y). Pixels falling outside `dst` are skipped, so
// either coordinate may be negative.
void blit(rgb_image& dst, const rgb_image& src, int x, int y) {
    for (int row = 0; row < src.height; ++row) {
        if (y + row < 0 || y + row >= dst.height) continue;
        for (int col = 0; col < src.width; ++col) {
            if (x + col < 0 || x + col >= dst.width) continue;
            const uint8_t* s = src.rgb.data() + (size_t(row) * size_t(src.width) + size_t(col)) * 3;
            uint8_t* d =
                dst.rgb.data() + (size_t(y + row) * size_t(dst.width) + size_t(x + col)) * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// The sheet's layout: CONTACT_COLUMNS cells a row, each a thumbnail with its
// caption below, cells the size of the first thumbnail.
struct sheet_layout {
    int tw = 0, th = 0, columns = 0, rows = 0, cell_w = 0, cell_h = 0, width = 0, height = 0;
};

// `snaps` must not be empty: front() and the division by `columns` rely on it, and both callers
// return early. For 14 thumbnails of 160x120: 6 columns, (14 + 5) / 6 = 3 rows, cells of 168x150,
// and a sheet of 8 + 6 * 168 = 1016 by 8 + 3 * 150 = 458.
sheet_layout layout_of(const std::vector<snapshot>& snaps) {
    sheet_layout l;
    l.tw = snaps.front().thumb.width;
    l.th = snaps.front().thumb.height;
    l.columns = std::min<int>(CONTACT_COLUMNS, int(snaps.size()));
    l.rows = int((snaps.size() + size_t(l.columns) - 1) / size_t(l.columns));
    l.cell_w = l.tw + kGap;
    l.cell_h = l.th + kCaptionHeight + kGap;
    l.width = kGap + l.columns * l.cell_w;
    l.height = kGap + l.rows * l.cell_h;
    return l;
}

// Draws the cells of sheet row `r` into `img`, whose top is at sheet height
// `top`.
void draw_cells(rgb_image& img, const sheet_layout& l, const std::vector<snapshot>& snaps, int r,
                int top) {
    // The last row may be short: with 14 snapshots in 6 columns, row 2 draws only 12 and 13.
    for (size_t i = size_t(r) * size_t(l.columns);
         i < snaps.size() && i < size_t(r + 1) * size_t(l.columns); ++i) {
        const int x = kGap + int(i % size_t(l.columns)) * l.cell_w;
        // With `top` 0 this is the place on the whole sheet; with `top` at the row's own start, y
        // becomes 0 and the cell sits at the top of a band.
        const int y = kGap + r * l.cell_h - top;
        // A thumbnail without its pixels leaves its cell empty.
        if (snaps[i].thumb.rgb.size() ==
            size_t(snaps[i].thumb.width) * size_t(snaps[i].thumb.height) * 3)
            blit(img, snaps[i].thumb, x, y);
        draw_text(img, x + 2, y + l.th + 5, snapshot_caption(snaps[i].picture, snaps[i].t_ns),
                  kCaptionScale, 0xF0, 0xF0, 0xF0);
    }
}

}  // namespace

bool contact_wants_next(const contact_thumbs& c) {
    return spread_wants_next(c.spread);
}

void contact_add(contact_thumbs& c, uint64_t picture, int64_t t_ns, const rgb_image* thumb) {
    // An item that is not taken is still counted, so each snapshot has to be offered here, even
    // when contact_wants_next said no.
    if (!spread_take(c.spread)) return;
    // The list is thinned as soon as it holds CONTACT_MAX, so after this push_back has no need to
    // reallocate.
    if (c.kept.capacity() < CONTACT_MAX) c.kept.reserve(CONTACT_MAX);
    snapshot s{picture, t_ns, {}};
    if (thumb) {
        if (!c.room_taken && !thumb->rgb.empty()) {
            // The room for a full sheet, touched now: a run's memory does
            // not grow as the sheet fills.
            c.room_taken = true;
            c.spare.resize(CONTACT_MAX);
            for (std::vector<uint8_t>& b : c.spare) b.assign(thumb->rgb.size(), 0);
        }
        s.thumb.width = thumb->width;
        s.thumb.height = thumb->height;
        if (!c.spare.empty()) {
            s.thumb.rgb = std::move(c.spare.back());
            c.spare.pop_back();
        }
        // Reuses the spare buffer's memory as long as this thumbnail is no larger than the first
        // one.
        s.thumb.rgb.assign(thumb->rgb.begin(), thumb->rgb.end());
    }
    c.kept.push_back(std::move(s));
    // At the 60th kept snapshot, those at indexes 1, 3, 5... go and 30 stay. The stride doubles,
    // so after items 0 to 59 the next ones kept are 60, 62, 64. The buffers let go return to
    // `spare` for them.
    spread_thin(c.spread, CONTACT_MAX, c.kept, [&](snapshot& gone) {
        if (gone.thumb.rgb.capacity()) c.spare.push_back(std::move(gone.thumb.rgb));
    });
}

void contact_add(contact_thumbs& c, const snapshot& s) {
    contact_add(c, s.picture, s.t_ns, s.thumb.rgb.empty() ? nullptr : &s.thumb);
}

// Picture 25 at 416666667 ns gives "#25 t=0.417s".
std::string snapshot_caption(uint64_t picture, int64_t t_ns) {
    char text[64];
    snprintf(text, sizeof text, "#%llu t=%.3fs", static_cast<unsigned long long>(picture),
             double(t_ns) / 1e9);
    return text;
}

rgb_image contact_sheet(const std::vector<snapshot>& snaps) {
    rgb_image sheet;
    if (snaps.empty()) return sheet;
    const sheet_layout l = layout_of(snaps);
    sheet.width = l.width;
    sheet.height = l.height;
    sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, kSheetBackground);
    for (int r = 0; r < l.rows; ++r) draw_cells(sheet, l, snaps, r, 0);
    return sheet;
}

bool contact_sheet_write(const std::string& path, const std::vector<snapshot>& snaps) {
    // No snapshots counts as success, and no file is written.
    if (snaps.empty()) return true;
    const sheet_layout l = layout_of(snaps);
    // One row of cells at a time: a long run's sheet is never whole in memory.
    const size_t bytes = size_t(l.width) * 3;
    // Holds one row of cells with the gap below it; the gap above the first row is filled
    // separately.
    rgb_image band{l.width, l.cell_h, {}};
    int band_row = -1;
    return png_write_rows(path, l.width, l.height, [&](int y, uint8_t* row) {
        if (y < kGap) {
            std::fill_n(row, bytes, kSheetBackground);
            return;
        }
        const int r = (y - kGap) / l.cell_h;
        if (r != band_row) {
            // Refilled for each row, or the previous row's pictures would show through where a
            // short last row has no cells.
            band.rgb.assign(bytes * size_t(l.cell_h), kSheetBackground);
            draw_cells(band, l, snaps, r, kGap + r * l.cell_h);
            band_row = r;
        }
        std::copy_n(band.rgb.data() + size_t(y - kGap - r * l.cell_h) * bytes, bytes, row);
    });
}

}  // namespace sim
