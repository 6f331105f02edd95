// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/picture.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <tmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include <zlib.h>

#include "sim/capture/deflater.h"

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

// Columns [c0, c1) of layer 2's row on the picture: none when the layer
// misses row `y` or lies beside the picture.
bool layer_cols(const mixer& m, const frame_view& f, int y, int* c0, int* c1) {
    if (!mixer_running(m) || !mixer_layer_enabled(m, 2) || !f.pixels) return false;
    const int x = mixer_layer_x(m, 2), r = y - mixer_layer_y(m, 2);
    if (r < 0 || r >= f.height) return false;
    *c0 = std::max(0, -x);
    *c1 = std::min(f.width, MIX_OUT_WIDTH - x);
    return *c0 < *c1;
}

// Pixels [c0, c1) of a BGR0 row as RGB, the plain way.
void bgr0_to_rgb(const uint8_t* src, uint8_t* out, int c0, int c1) {
    int col = c0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels a step as 32-bit words: a pixel's word is B | G << 8 |
        // R << 16, its bytes R, G, B are that word byte-swapped.
        for (; col + 4 <= c1; col += 4) {
            uint32_t v[4];
            memcpy(v, src + size_t(col) * 4, 16);
            for (uint32_t& p : v) p = __builtin_bswap32(p) >> 8;
            const uint32_t words[3] = {v[0] | v[1] << 24, v[1] >> 8 | v[2] << 16,
                                       v[2] >> 16 | v[3] << 8};
            memcpy(out + size_t(col) * 3, words, 12);
        }
    }
    for (; col < c1; ++col) {
        uint8_t* p = out + size_t(col) * 3;
        p[0] = src[col * 4 + 2];
        p[1] = src[col * 4 + 1];
        p[2] = src[col * 4 + 0];
    }
}

#if defined(__x86_64__)
// Four pixels a byte shuffle: 16 bytes stored of which 12 are the pixels'
// (the other four are written over by the next step, or left to the plain
// loop, so nothing past pixel c1 is touched).
__attribute__((target("ssse3"))) void bgr0_to_rgb_ssse3(const uint8_t* src, uint8_t* out, int c0,
                                                        int c1) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int col = c0;
    for (; col + 6 <= c1; col += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(col) * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(col) * 3),
                         _mm_shuffle_epi8(v, order));
    }
    bgr0_to_rgb(src, out, col, c1);
}
#elif defined(__ARM_NEON)
// Sixteen pixels a step: loaded as four planes, stored as three.
void bgr0_to_rgb_neon(const uint8_t* src, uint8_t* out, int c0, int c1) {
    int col = c0;
    for (; col + 16 <= c1; col += 16) {
        const uint8x16x4_t bgr0 = vld4q_u8(src + size_t(col) * 4);
        const uint8x16x3_t rgb = {{bgr0.val[2], bgr0.val[1], bgr0.val[0]}};
        vst3q_u8(out + size_t(col) * 3, rgb);
    }
    bgr0_to_rgb(src, out, col, c1);
}
#endif

using convert_fn = void (*)(const uint8_t*, uint8_t*, int, int);

convert_fn choose_convert() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3")) return bgr0_to_rgb_ssse3;
#elif defined(__ARM_NEON)
    return bgr0_to_rgb_neon;
#endif
    return bgr0_to_rgb;
}

// BGR0 pixels of the frame reader's output, clipped to the picture.
void layer_row(uint8_t* row, int y, int x, int top, const frame_view& f) {
    static const convert_fn convert = choose_convert();
    const int r = y - top;
    if (r < 0 || r >= f.height) return;
    const int c0 = std::max(0, -x), c1 = std::min(f.width, MIX_OUT_WIDTH - x);
    convert(f.pixels + size_t(r) * size_t(f.width) * 4, row + size_t(x) * 3, c0, c1);
}

// Which of the picture's parts cover row `y`. Rows covered by the same
// parts are the same outside layer 2's columns.
unsigned row_parts(const mixer& m, const frame_view& layer2, int y) {
    if (!mixer_running(m)) return 0;
    unsigned parts = 1;
    if (mixer_layer_enabled(m, 1)) {
        const int top = mixer_layer_y(m, 1);
        const int h = MIX_PLACEHOLDER_HEIGHT, o = PLACEHOLDER_OUTLINE;
        if (y >= top && y < top + o) parts |= 2;
        if (y >= top + h - o && y < top + h) parts |= 4;
        if (y >= top && y < top + h) parts |= 8;
    }
    int c0 = 0, c1 = 0;
    if (layer_cols(m, layer2, y, &c0, &c1)) parts |= 16;
    return parts;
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

row_shape mixer_compose_next_row(const mixer& m, const frame_view& layer2, int y, uint8_t* row) {
    row_shape s;
    int c0 = 0, c1 = 0;
    if (layer_cols(m, layer2, y, &c0, &c1)) {
        s.x0 = mixer_layer_x(m, 2) + c0;
        s.x1 = mixer_layer_x(m, 2) + c1;
    }
    const unsigned parts = row_parts(m, layer2, y);
    if (y > 0 && parts == row_parts(m, layer2, y - 1)) {
        s.repeats = true;
        if (s.x1 > s.x0) layer_row(row, y, mixer_layer_x(m, 2), mixer_layer_y(m, 2), layer2);
        return s;
    }
    mixer_compose_row(m, layer2, y, row);
    return s;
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
    s.out.width = width / factor;
    s.out.height = height / factor;
    // (Sizes kept from the last picture: nothing is allocated again.)
    s.out.rgb.assign(size_t(s.out.width) * size_t(s.out.height) * 3, 0);
    s.sums.assign(size_t(s.out.width) * size_t(factor) * 3, 0);
    s.base.resize(s.sums.size());
    s.pending = 0;
    s.b0 = s.b1 = 0;
    s.base_row = -1;
    s.last_pure = false;
    const size_t area = size_t(factor) * size_t(factor);
    if (area * 255 < 65536 && s.quotient.size() != area * 255 + 1) {
        s.quotient.resize(area * 255 + 1);
        for (size_t i = 0; i < s.quotient.size(); ++i) s.quotient[i] = uint8_t(i / area);
    } else if (area * 255 >= 65536) {
        s.quotient.clear();
    }
}

namespace {

// Adds the rows still pending to the columns outside [b0, b1).
void shrink_flush(row_shrinker& s) {
    if (s.pending == 0) return;
    const auto add = [&](size_t from, size_t to) {
        const unsigned k = s.pending;
        for (size_t i = from; i < to; ++i) s.sums[i] = uint16_t(s.sums[i] + k * s.base[i]);
    };
    add(0, s.b0);
    add(s.b1, s.sums.size());
    s.pending = 0;
}

// The output row from the sums of its squares; F is the factor when it is
// known beforehand, 0 when not.
template <int F>
void shrink_squares(const row_shrinker& s, uint8_t* out, int x0, int x1) {
    const int f = F ? F : s.factor;
    const unsigned area = unsigned(f * f);
    const uint16_t* col = s.sums.data() + size_t(x0) * size_t(f) * 3;
    out += size_t(x0) * 3;
    for (int x = x0; x < x1; ++x, col += size_t(f) * 3, out += 3)
        for (int c = 0; c < 3; ++c) {
            unsigned sum = 0;
            for (int dx = 0; dx < f; ++dx) sum += col[dx * 3 + c];
            out[c] = s.quotient.empty() ? uint8_t(sum / area) : s.quotient[sum];
        }
}

}  // namespace

void shrink_row(row_shrinker& s, const uint8_t* row, row_shape shape) {
    const int f = s.factor;
    const int in_row = s.rows_in++;
    const int y = in_row / f;
    if (y >= s.out.height) return;
    const size_t n = s.sums.size();
    const size_t b0 = std::min(size_t(std::max(shape.x0, 0)) * 3, n);
    const size_t b1 = std::max(b0, std::min(size_t(std::max(shape.x1, 0)) * 3, n));
    if (!shape.repeats || s.base_row < 0 || b0 != s.b0 || b1 != s.b1) {
        shrink_flush(s);
        std::copy_n(row, n, s.base.data());
        s.b0 = b0;
        s.b1 = b1;
        s.base_row = in_row;
    }
    // A plain loop over the row's bytes that the compiler vectorises.
    uint16_t* sums = s.sums.data();
    for (size_t i = b0; i < b1; ++i) sums[i] = uint16_t(sums[i] + row[i]);
    s.pending++;
    if ((in_row + 1) % f != 0) return;
    uint8_t* out = s.out.rgb.data() + size_t(y) * size_t(s.out.width) * 3;
    // Every row of this square the same as the square above's outside the
    // columns summed as they came: so is the output row, but where it meets
    // those.
    const int square_top = in_row + 1 - f;
    const bool pure = s.base_row <= square_top;
    int x0 = 0, x1 = s.out.width;
    if (pure && s.last_pure && s.base_row < square_top) {
        std::copy_n(out - size_t(s.out.width) * 3, size_t(s.out.width) * 3, out);
        const size_t square = size_t(f) * 3;
        x0 = int(b0 / square);
        x1 = b0 == b1 ? x0 : int((b1 + square - 1) / square);
        if (x0 == x1) {
            s.pending = 0;
            return;
        }
    }
    s.last_pure = pure;
    shrink_flush(s);
    // The thumbnails' factor known to the compiler, its loops unrolled.
    if (f == THUMB_FACTOR && !s.quotient.empty())
        shrink_squares<THUMB_FACTOR>(s, out, x0, x1);
    else
        shrink_squares<0>(s, out, x0, x1);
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

// A mixer picture is mostly flat and its rows repeat. A thumbnail is held
// as a map of the rows that repeat the row above (a bit each), then for
// each other row its bytes as a segment (see snapshot_png.h): Adler-32, the
// segment's size and the size of a second one (4 bytes each,
// little-endian), the segment and the second. The contact sheet is written
// from the segments as they are. A row whose layer pixels are stored and
// that the rows below repeat gets the second: the same bytes all deflated,
// which the sheet gives for the repeats.
constexpr size_t kSegmentHead = 12;

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t get_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool row_repeats(const snapshot& s, int y) {
    return (s.packed[size_t(y) / 8] >> (y % 8)) & 1;
}

// Columns [x0, x1) (a layer's pixels) are stored as they are: a deflate
// block for each row would cost more than the whole thumbnail's other work.
// The parts before and after them are deflated when they differ from the
// last row's.
void pack(contact_thumbs& c, const rgb_image& thumb, int x0, int x1, snapshot& s) {
    s.thumb = rgb_image{thumb.width, thumb.height, {}};
    if (thumb.rgb.empty()) return;
    const size_t row = size_t(thumb.width) * 3, map = (size_t(thumb.height) + 7) / 8;
    x0 = std::clamp(x0, 0, thumb.width);
    x1 = std::clamp(x1, x0, thumb.width);
    const size_t a = size_t(x0) * 3, b = size_t(x1) * 3;
    c.scratch.assign(map, 0);
    bool ok = png_segment_open(c.packer);
    const uint8_t* last = nullptr;  // the last row given
    size_t last_head = 0;           // where its segment's header is
    for (int y = 0; y < thumb.height && ok; ++y) {
        const uint8_t* p = thumb.rgb.data() + size_t(y) * row;
        if (y > 0 && std::equal(p, p + row, p - row)) {
            c.scratch[size_t(y) / 8] |= uint8_t(1u << (y % 8));
            if (b > a && last == p - row) {
                ok = png_segment_make(c.packer, last, row, c.segment);
                put_le32(c.scratch.data() + last_head + 8, uint32_t(c.segment.deflated.size()));
                c.scratch.insert(c.scratch.end(), c.segment.deflated.begin(),
                                 c.segment.deflated.end());
            }
            continue;
        }
        if (!last || !std::equal(p, p + a, last))
            ok = ok && png_segment_make(c.packer, p, a, c.head);
        if (!last || !std::equal(p + b, p + row, last + b))
            ok = ok && png_segment_make(c.packer, p + b, row - b, c.tail);
        last = p;
        png_segment& seg = c.segment;
        seg = c.head;
        png_segment_store(p + a, b - a, seg);
        seg.deflated.insert(seg.deflated.end(), c.tail.deflated.begin(), c.tail.deflated.end());
        seg.adler = uint32_t(adler32_combine(seg.adler, c.tail.adler, z_off_t(c.tail.bytes)));
        seg.bytes += c.tail.bytes;
        uint8_t head[kSegmentHead] = {};
        put_le32(head, seg.adler);
        put_le32(head + 4, uint32_t(seg.deflated.size()));
        last_head = c.scratch.size();
        c.scratch.insert(c.scratch.end(), head, head + kSegmentHead);
        c.scratch.insert(c.scratch.end(), seg.deflated.begin(), seg.deflated.end());
    }
    if (!ok) {
        // Unpacked then, as it is.
        s.thumb.rgb = thumb.rgb;
        return;
    }
    if (!c.room_taken) {
        // The room for a full sheet's thumbnails is taken with the first,
        // at its size and a quarter more, and touched: a run's memory does
        // not grow as the sheet fills (a larger thumbnail gets more room).
        c.room_taken = true;
        const size_t room = (c.scratch.size() * 5 / 4 + 4095) / 4096 * 4096;
        c.spare_packed.resize(CONTACT_MAX);
        for (std::vector<uint8_t>& b : c.spare_packed) {
            b.resize(room);
            b.clear();
        }
    }
    if (!c.spare_packed.empty()) {
        s.packed = std::move(c.spare_packed.back());
        c.spare_packed.pop_back();
    }
    s.packed.assign(c.scratch.begin(), c.scratch.end());
}

rgb_image unpacked(const snapshot& s) {
    if (s.packed.empty()) return s.thumb;
    rgb_image t{s.thumb.width, s.thumb.height, {}};
    const size_t row = size_t(t.width) * 3;
    t.rgb.assign(row * size_t(t.height), 0);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return t;
    size_t at = (size_t(t.height) + 7) / 8;
    for (int y = 0; y < t.height; ++y) {
        uint8_t* out = t.rgb.data() + size_t(y) * row;
        if (row_repeats(s, y)) {
            std::copy_n(out - row, row, out);
            continue;
        }
        if (at + kSegmentHead > s.packed.size()) break;
        const size_t n = get_le32(s.packed.data() + at + 4);
        const size_t second = get_le32(s.packed.data() + at + 8);
        at += kSegmentHead;
        if (at + n > s.packed.size() || inflateReset(&z) != Z_OK) break;
        z.next_in = const_cast<Bytef*>(s.packed.data() + at);
        z.avail_in = uInt(n);
        z.next_out = out;
        z.avail_out = uInt(row);
        inflate(&z, Z_SYNC_FLUSH);
        at += n + second;
    }
    inflateEnd(&z);
    return t;
}

// Row after row of a kept thumbnail, as segments.
struct thumb_rows {
    const snapshot* s = nullptr;
    size_t at = 0;                      // the last row's segment in s->packed
    png_segment own;                    // for a thumbnail held unpacked, or none: made here
    const uint8_t* deflated = nullptr;  // the row's segment to give
    size_t size = 0;
    uint32_t adler = 1;
    size_t first = 0, second = 0;  // sizes of the last row's two segments
};

void thumb_rows_begin(thumb_rows& t, const snapshot& s) {
    t.s = &s;
    t.at = 0;
}

// Row y's segment (rows taken in order from 0).
bool thumb_rows_next(thumb_rows& t, int y, deflater& d, const std::vector<uint8_t>& blank) {
    const snapshot& s = *t.s;
    const size_t row = blank.size();
    if (s.packed.empty()) {
        const uint8_t* p =
            s.thumb.rgb.empty() ? blank.data() : s.thumb.rgb.data() + size_t(y) * row;
        if (!png_segment_make(d, p, row, t.own)) return false;
        t.deflated = t.own.deflated.data();
        t.size = t.own.deflated.size();
        t.adler = t.own.adler;
        return true;
    }
    if (y > 0 && row_repeats(s, y)) {
        if (t.second) {
            t.deflated = s.packed.data() + t.at + kSegmentHead + t.first;
            t.size = t.second;
        }
        return true;
    }
    if (y == 0)
        t.at = (size_t(s.thumb.height) + 7) / 8;
    else
        t.at += kSegmentHead + t.first + t.second;
    if (t.at + kSegmentHead > s.packed.size()) return false;
    t.adler = get_le32(s.packed.data() + t.at);
    t.first = t.size = get_le32(s.packed.data() + t.at + 4);
    t.second = get_le32(s.packed.data() + t.at + 8);
    t.deflated = s.packed.data() + t.at + kSegmentHead;
    return t.at + kSegmentHead + t.first + t.second <= s.packed.size();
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

namespace {

// The sheet drawn a row of cells at a time and written by libpng: for
// thumbnails of different sizes, which the segments do not fit.
bool contact_sheet_write_drawn(const std::string& path, const std::vector<snapshot>& snaps) {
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

}  // namespace

// The thumbnails' rows go into the file as the segments they are held in;
// only the gaps (made once) and the captions are deflated here.
bool contact_sheet_write(const std::string& path, const std::vector<snapshot>& snaps) {
    if (snaps.empty()) return true;
    const sheet_layout l = layout_of(snaps);
    for (const snapshot& c : snaps)
        if (c.thumb.width != l.tw || c.thumb.height != l.th ||
            (c.packed.empty() && !c.thumb.rgb.empty() &&
             c.thumb.rgb.size() != size_t(l.tw) * size_t(l.th) * 3))
            return contact_sheet_write_drawn(path, snaps);
    const size_t bytes = size_t(l.width) * 3;
    deflater d;
    if (!png_segment_open(d)) return false;
    // The sheet's flat parts, made once: a row of background, the gap at a
    // row's start (with the filter byte) and between cells.
    std::vector<uint8_t> flat(bytes + 1, kSheetBackground);
    flat[0] = 0;
    png_segment background, lead, gap, tail, caption_row;
    const std::vector<uint8_t> blank(size_t(l.tw) * 3, 0);
    if (!png_segment_make(d, flat.data(), bytes + 1, background) ||
        !png_segment_make(d, flat.data(), size_t(kGap) * 3 + 1, lead) ||
        !png_segment_make(d, flat.data() + 1, size_t(kGap) * 3, gap))
        return false;
    std::vector<thumb_rows> cells(size_t(l.columns));
    rgb_image caption{l.width, kCaptionHeight, {}};
    std::vector<uint8_t> caption_bytes(bytes + 1, 0), idat;
    return png_stream_write(path, l.width, l.height, idat, [&](png_stream& s) {
        for (int y = 0; y < kGap; ++y) png_stream_segment(s, background);
        for (int r = 0; r < l.rows; ++r) {
            const size_t first = size_t(r) * size_t(l.columns);
            const size_t count = std::min(size_t(l.columns), snaps.size() - first);
            // After the last cell: its gap and the cells this row lacks.
            const size_t end = size_t(kGap + int(count - 1) * l.cell_w + l.tw) * 3;
            if (!png_segment_make(d, flat.data() + 1, bytes - end, tail)) return false;
            for (size_t k = 0; k < count; ++k) thumb_rows_begin(cells[k], snaps[first + k]);
            for (int dy = 0; dy < l.th; ++dy) {
                png_stream_segment(s, lead);
                for (size_t k = 0; k < count; ++k) {
                    thumb_rows& t = cells[k];
                    if (!thumb_rows_next(t, dy, d, blank)) return false;
                    png_stream_segment(s, t.deflated, t.size, t.adler, blank.size());
                    if (k + 1 < count) png_stream_segment(s, gap);
                }
                png_stream_segment(s, tail);
            }
            caption.rgb.assign(bytes * size_t(kCaptionHeight), kSheetBackground);
            for (size_t k = 0; k < count; ++k) {
                const snapshot& c = snaps[first + k];
                draw_text(caption, kGap + int(k) * l.cell_w + 2, 5,
                          snapshot_caption(c.picture, c.t_ns), kCaptionScale, 0xF0, 0xF0, 0xF0);
            }
            for (int dy = 0; dy < kCaptionHeight; ++dy) {
                const uint8_t* p = caption.rgb.data() + size_t(dy) * bytes;
                if (dy == 0 || !std::equal(p, p + bytes, p - bytes)) {
                    std::copy_n(p, bytes, caption_bytes.data() + 1);
                    if (!png_segment_make(d, caption_bytes.data(), bytes + 1, caption_row))
                        return false;
                }
                png_stream_segment(s, caption_row);
            }
            for (int y = 0; y < kGap; ++y) png_stream_segment(s, background);
        }
        return s.ok;
    });
}

bool contact_wants_next(const contact_thumbs& c) {
    return c.offered % c.stride == 0;
}

void contact_add(contact_thumbs& c, uint64_t picture, int64_t t_ns, const rgb_image* thumb, int x0,
                 int x1) {
    const bool keep = contact_wants_next(c);
    ++c.offered;
    if (!keep) return;
    if (c.kept.capacity() < CONTACT_MAX) c.kept.reserve(CONTACT_MAX);
    snapshot s{picture, t_ns, {}, {}};
    if (thumb) pack(c, *thumb, x0, x1, s);
    c.kept.push_back(std::move(s));
    if (c.kept.size() < CONTACT_MAX) return;
    // Full: keep the snapshots taken at multiples of twice the stride. The
    // buffers of those let go are kept for the next ones.
    size_t n = 0;
    for (size_t i = 2; i < c.kept.size(); i += 2) std::swap(c.kept[++n], c.kept[i]);
    ++n;
    for (size_t i = n; i < c.kept.size(); ++i)
        if (c.kept[i].packed.capacity()) c.spare_packed.push_back(std::move(c.kept[i].packed));
    c.kept.resize(n);
    c.stride *= 2;
}

void contact_add(contact_thumbs& c, snapshot&& s) {
    const rgb_image thumb = std::move(s.thumb);
    contact_add(c, s.picture, s.t_ns, thumb.rgb.empty() ? nullptr : &thumb);
}

}  // namespace sim
