// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/picture.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <zlib.h>

#include "sim/capture/font.h"

namespace sim {

namespace {

constexpr uint8_t kSheetBackground = 0x30;
constexpr int kGap = 8;
constexpr int kCaptionHeight = 22;
constexpr int kCaptionScale = 2;

// One row of a rectangle, clipped to the picture.
void fill_row(uint8_t* row, int y, int x0, int y0, int x1, int y1, const uint8_t* c) {
    if (y < y0 || y >= y1) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, MIX_OUT_WIDTH);
    for (int x = x0; x < x1; ++x) {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
}

// Layer 1 has no input: an outline shows where it is placed.
void placeholder_row(uint8_t* row, int y, int x, int top) {
    const int w = MIX_PLACEHOLDER_WIDTH, h = MIX_PLACEHOLDER_HEIGHT;
    fill_row(row, y, x, top, x + w, top + PLACEHOLDER_OUTLINE, PLACEHOLDER_RGB);
    fill_row(row, y, x, top + h - PLACEHOLDER_OUTLINE, x + w, top + h, PLACEHOLDER_RGB);
    fill_row(row, y, x, top, x + PLACEHOLDER_OUTLINE, top + h, PLACEHOLDER_RGB);
    fill_row(row, y, x + w - PLACEHOLDER_OUTLINE, top, x + w, top + h, PLACEHOLDER_RGB);
}

// BGR0 pixels of the frame reader's output, clipped to the picture.
void layer_row(uint8_t* row, int y, int x, int top, const frame_view& f) {
    const int r = y - top;
    if (r < 0 || r >= f.height) return;
    const uint8_t* src = f.pixels + size_t(r) * size_t(f.width) * 4;
    const int c0 = std::max(0, -x), c1 = std::min(f.width, MIX_OUT_WIDTH - x);
    for (int col = c0; col < c1; ++col) {
        uint8_t* p = row + size_t(x + col) * 3;
        p[0] = src[col * 4 + 2];
        p[1] = src[col * 4 + 1];
        p[2] = src[col * 4 + 0];
    }
}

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

}  // namespace

void mixer_compose_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row) {
    std::fill_n(row, size_t(MIX_OUT_WIDTH) * 3, uint8_t(0));
    if (!mixer_running(m)) return;
    if (mixer_layer_enabled(m, 1))
        placeholder_row(row, y, mixer_layer_x(m, 1), mixer_layer_y(m, 1));
    if (mixer_layer_enabled(m, 2) && layer2.pixels)
        layer_row(row, y, mixer_layer_x(m, 2), mixer_layer_y(m, 2), layer2);
}

void mixer_compose(const mixer& m, const frame_view& layer2, rgb_image& out) {
    out.width = MIX_OUT_WIDTH;
    out.height = MIX_OUT_HEIGHT;
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; ++y)
        mixer_compose_row(m, layer2, y, out.rgb.data() + size_t(y) * size_t(out.width) * 3);
}

void shrink_begin(row_shrinker& s, int width, int height, int factor) {
    s.factor = factor;
    s.rows_in = 0;
    s.out = rgb_image{width / factor, height / factor, {}};
    s.out.rgb.assign(size_t(s.out.width) * size_t(s.out.height) * 3, 0);
    s.sums.assign(size_t(s.out.width) * size_t(factor) * 3, 0);
}

void shrink_row(row_shrinker& s, const uint8_t* row) {
    const int y = s.rows_in / s.factor;
    ++s.rows_in;
    if (y >= s.out.height) return;
    // Column sums first, a plain loop over the row's bytes that the compiler
    // vectorises; the squares are summed from them once every factor rows.
    for (size_t i = 0; i < s.sums.size(); ++i) s.sums[i] = uint16_t(s.sums[i] + row[i]);
    if (s.rows_in % s.factor != 0) return;
    const unsigned area = unsigned(s.factor * s.factor);
    uint8_t* out = s.out.rgb.data() + size_t(y) * size_t(s.out.width) * 3;
    const uint16_t* col = s.sums.data();
    for (int x = 0; x < s.out.width; ++x, col += size_t(s.factor) * 3)
        for (int c = 0; c < 3; ++c) {
            unsigned sum = 0;
            for (int dx = 0; dx < s.factor; ++dx) sum += col[dx * 3 + c];
            out[size_t(x) * 3 + size_t(c)] = uint8_t(sum / area);
        }
    std::fill(s.sums.begin(), s.sums.end(), uint16_t(0));
}

rgb_image shrink(const rgb_image& in, int factor) {
    rgb_image out;
    out.width = in.width / factor;
    out.height = in.height / factor;
    out.rgb.assign(size_t(out.width) * size_t(out.height) * 3, 0);
    const unsigned area = unsigned(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    const uint8_t* row =
                        in.rgb.data() +
                        (size_t(y * factor + dy) * size_t(in.width) + size_t(x * factor)) * 3;
                    for (int dx = 0; dx < factor; ++dx) sum += row[dx * 3 + c];
                }
                out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(sum / area);
            }
    return out;
}

std::string snapshot_caption(uint64_t picture, int64_t t_ns) {
    char text[64];
    snprintf(text, sizeof text, "#%llu t=%.3fs", static_cast<unsigned long long>(picture),
             double(t_ns) / 1e9);
    return text;
}

namespace {

void pack(snapshot& s) {
    const std::vector<uint8_t>& rgb = s.thumb.rgb;
    if (rgb.empty()) return;
    uLongf size = compressBound(uLong(rgb.size()));
    s.packed.resize(size);
    if (compress2(s.packed.data(), &size, rgb.data(), uLong(rgb.size()), 1) != Z_OK) {
        s.packed.clear();
        return;
    }
    s.packed.resize(size);
    s.packed.shrink_to_fit();
    // (Assigning {} would keep the capacity: the pixels must go.)
    std::vector<uint8_t>().swap(s.thumb.rgb);
}

rgb_image unpacked(const snapshot& s) {
    if (s.packed.empty()) return s.thumb;
    rgb_image t{s.thumb.width, s.thumb.height, {}};
    t.rgb.resize(size_t(t.width) * size_t(t.height) * 3);
    uLongf size = uLongf(t.rgb.size());
    if (uncompress(t.rgb.data(), &size, s.packed.data(), uLong(s.packed.size())) != Z_OK)
        t.rgb.assign(t.rgb.size(), 0);
    return t;
}

}  // namespace

namespace {

// The sheet's layout: CONTACT_COLUMNS cells a row, each a thumbnail with its
// caption below.
struct sheet_layout {
    int tw = 0, th = 0, columns = 0, rows = 0, cell_w = 0, cell_h = 0, width = 0, height = 0;
};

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
    for (size_t i = size_t(r) * size_t(l.columns);
         i < snaps.size() && i < size_t(r + 1) * size_t(l.columns); ++i) {
        const int x = kGap + int(i % size_t(l.columns)) * l.cell_w;
        const int y = kGap + r * l.cell_h - top;
        blit(img, unpacked(snaps[i]), x, y);
        draw_text(img, x + 2, y + l.th + 5, snapshot_caption(snaps[i].picture, snaps[i].t_ns),
                  kCaptionScale, 0xF0, 0xF0, 0xF0);
    }
}

}  // namespace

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
    if (snaps.empty()) return true;
    const sheet_layout l = layout_of(snaps);
    // One row of cells at a time: a long run's sheet is never whole in memory.
    rgb_image band{l.width, l.cell_h, {}};
    int band_row = -1;
    return png_write_rows(path, l.width, l.height, [&](int y, uint8_t* row) {
        const size_t bytes = size_t(l.width) * 3;
        if (y < kGap) {
            std::fill_n(row, bytes, kSheetBackground);
            return;
        }
        const int r = (y - kGap) / l.cell_h;
        if (r != band_row) {
            band.rgb.assign(bytes * size_t(l.cell_h), kSheetBackground);
            draw_cells(band, l, snaps, r, kGap + r * l.cell_h);
            band_row = r;
        }
        std::copy_n(band.rgb.data() + size_t(y - kGap - r * l.cell_h) * bytes, bytes, row);
    });
}

bool contact_wants_next(const contact_thumbs& c) {
    return c.offered % c.stride == 0;
}

void contact_add(contact_thumbs& c, snapshot&& s) {
    const bool keep = contact_wants_next(c);
    ++c.offered;
    if (!keep) return;
    pack(s);
    c.kept.push_back(std::move(s));
    if (c.kept.size() < CONTACT_MAX) return;
    // Full: keep the snapshots taken at multiples of twice the stride.
    size_t n = 0;
    // (The first stays where it is: a vector moved onto itself is emptied.)
    for (size_t i = 2; i < c.kept.size(); i += 2) c.kept[++n] = std::move(c.kept[i]);
    ++n;
    c.kept.resize(n);
    c.stride *= 2;
}

}  // namespace sim
