// SPDX-License-Identifier: GPL-2.0-or-later
// Mixer and frame reader models against their register maps, and the
// picture the mixer puts out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hw/frame_reader_regs.h"
#include "hw/mixer_regs.h"
#include "sim/capture/contact_sheet.h"
#include "sim/capture/mixer_rows.h"
#include "sim/models/frame_reader.h"
#include "sim/models/mixer.h"
#include "tests/sim/effects_recorder.h"
#include "video/repack.h"

using namespace sim;

namespace {

// Models whose effects nobody looks at.
const model_effects kNoEffects{};

// The set-up the programs give the frame reader for W x H frames.
void configure(frame_reader& fr, uint32_t w, uint32_t h) {
    frame_reader_write(fr, FR_CONTROL, FR_STOP, 0, kNoEffects);
    const uint32_t groups[2] = {FR_FRAME0, FR_FRAME1};
    const uint32_t bases[2] = {0, 0x800000};
    for (int f = 0; f < 2; ++f) {
        frame_reader_write(fr, groups[f] + FR_BASE, bases[f], 0, kNoEffects);
        frame_reader_write(fr, groups[f] + FR_WORDS, w * h, 0, kNoEffects);
        frame_reader_write(fr, groups[f] + FR_CYCLES, w * h, 0, kNoEffects);
        frame_reader_write(fr, groups[f] + FR_WIDTH, w, 0, kNoEffects);
        frame_reader_write(fr, groups[f] + FR_HEIGHT, h, 0, kNoEffects);
        frame_reader_write(fr, groups[f] + FR_INTERLACE, 0, 0, kNoEffects);
    }
    frame_reader_write(fr, FR_CONTROL, FR_GO, 0, kNoEffects);
}

const uint8_t* px(const rgb_image& img, int x, int y) {
    return img.rgb.data() + (size_t(y) * size_t(img.width) + size_t(x)) * 3;
}

}  // namespace

TEST(Mixer, RegistersReadBackAndPlaceTheLayers) {
    mixer m;
    mixer_reset(m);
    EXPECT_FALSE(mixer_running(m));
    const struct {
        unsigned word;
        uint32_t value;
    } writes[] = {{MIX_LAYER1_X, 130},  {MIX_LAYER1_Y, 770}, {MIX_LAYER1_ENABLE, 1},
                  {MIX_LAYER2_X, 635},  {MIX_LAYER2_Y, 55},  {MIX_LAYER2_ENABLE, 1},
                  {MIX_CONTROL, MIX_GO}};
    for (const auto& w : writes) mixer_write(m, w.word, w.value, kNoEffects);
    for (const auto& w : writes) EXPECT_EQ(mixer_read(m, w.word, kNoEffects), w.value) << w.word;
    EXPECT_TRUE(mixer_running(m));
    EXPECT_EQ(mixer_layer_x(m, 1), 130);
    EXPECT_EQ(mixer_layer_y(m, 1), 770);
    EXPECT_EQ(mixer_layer_x(m, 2), 635);
    EXPECT_EQ(mixer_layer_y(m, 2), 55);
    EXPECT_TRUE(mixer_layer_enabled(m, 2));
    mixer_write(m, MIX_LAYER2_ENABLE, 0, kNoEffects);
    EXPECT_FALSE(mixer_layer_enabled(m, 2));
}

TEST(Mixer, OutputShowsLayer2AtItsPositionAndTheLayer1Outline) {
    // A 4x2 frame whose pixels all differ, BGR0 in memory.
    std::vector<uint8_t> frame(4 * 2 * 4);
    for (int i = 0; i < 8; ++i) {
        frame[size_t(i) * 4 + 0] = uint8_t(10 + i);  // blue
        frame[size_t(i) * 4 + 1] = uint8_t(50 + i);  // green
        frame[size_t(i) * 4 + 2] = uint8_t(90 + i);  // red
    }
    mixer m;
    mixer_reset(m);
    mixer_write(m, MIX_LAYER1_X, 100, kNoEffects);
    mixer_write(m, MIX_LAYER1_Y, 700, kNoEffects);
    mixer_write(m, MIX_LAYER1_ENABLE, 1, kNoEffects);
    mixer_write(m, MIX_LAYER2_X, 1918, kNoEffects);  // two columns fall off the right edge
    mixer_write(m, MIX_LAYER2_Y, 20, kNoEffects);
    mixer_write(m, MIX_LAYER2_ENABLE, 1, kNoEffects);
    const frame_view view{frame.data(), 4, 2};

    rgb_image out;
    mixer_compose(m, view, out);
    ASSERT_EQ(out.width, 1920);
    ASSERT_EQ(out.height, 1080);
    for (size_t i = 0; i < out.rgb.size(); ++i)
        ASSERT_EQ(out.rgb[i], 0) << "stopped mixer shows nothing";

    mixer_write(m, MIX_CONTROL, MIX_GO, kNoEffects);
    mixer_compose(m, view, out);
    // Pixel (1, 1) of the frame lands at (1919, 21), red-green-blue.
    const uint8_t* p = px(out, 1919, 21);
    EXPECT_EQ(p[0], 90 + 5);
    EXPECT_EQ(p[1], 50 + 5);
    EXPECT_EQ(p[2], 10 + 5);
    EXPECT_EQ(px(out, 1917, 20)[0], 0);  // left of the window
    EXPECT_EQ(px(out, 1918, 22)[0], 0);  // below it
    // The placeholder: outlined, empty inside.
    EXPECT_NE(px(out, 100, 700)[1], 0);
    EXPECT_NE(px(out, 300, 701)[1], 0);
    EXPECT_NE(px(out, 101, 900)[1], 0);
    EXPECT_EQ(px(out, 300, 900)[1], 0);
    mixer_write(m, MIX_LAYER1_ENABLE, 0, kNoEffects);
    mixer_compose(m, view, out);
    EXPECT_EQ(px(out, 100, 700)[1], 0);
}

TEST(FrameReader, SetUpValuesReadBack) {
    frame_reader fr;
    frame_reader_reset(fr);
    configure(fr, 640, 480);
    const struct {
        unsigned word;
        uint32_t value;
    } want[] = {{0, 1},    {4, 0},    {5, 307200},    {6, 307200},  {8, 640},
                {9, 480},  {10, 0},   {11, 0x800000}, {12, 307200}, {13, 307200},
                {15, 640}, {16, 480}, {17, 0}};
    for (const auto& w : want)
        EXPECT_EQ(frame_reader_read(fr, w.word, kNoEffects), w.value) << "word " << w.word;
}

TEST(FrameReader, FirstSelectAfterGoChoosesTheStartFrameLaterOnesShowPictures) {
    frame_reader fr;
    frame_reader_reset(fr);
    configure(fr, 640, 480);
    effects_recorder rec;
    const model_effects fx = rec.fx();
    frame_reader_write(fr, FR_ACTIVE_FRAME, 0, 10, fx);
    frame_reader_write(fr, FR_ACTIVE_FRAME, 0, 20, fx);
    frame_reader_write(fr, FR_ACTIVE_FRAME, 1, 30, fx);
    EXPECT_EQ(frame_reader_active(fr), 1);
    frame_reader_write(fr, FR_FRAME0 + FR_WIDTH, 320, 40, fx);  // a setting selects nothing
    // A restart arms the choice again.
    frame_reader_write(fr, FR_CONTROL, FR_STOP, 50, fx);
    frame_reader_write(fr, FR_CONTROL, FR_GO, 60, fx);
    frame_reader_write(fr, FR_ACTIVE_FRAME, 1, 70, fx);
    ASSERT_EQ(rec.selects.size(), 4u);
    const bool start[] = {true, false, false, true};
    const int64_t at[] = {10, 20, 30, 70};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.selects[i].start_frame, start[i]) << i;
        EXPECT_EQ(rec.selects[i].now, at[i]) << i;
    }
    EXPECT_TRUE(rec.errors.empty());
}

TEST(FrameReader, ScansTheActiveFrameFromItsBaseAddress) {
    std::vector<uint8_t> memory(0x800000 + 8 * 4 * 4);
    memcpy(memory.data(), "F0", 2);
    memcpy(memory.data() + 0x800000, "F1", 2);
    frame_reader fr;
    frame_reader_reset(fr);
    configure(fr, 8, 4);
    EXPECT_EQ(frame_reader_scan(fr, memory).pixels, memory.data());
    frame_reader_write(fr, FR_ACTIVE_FRAME, 1, 0, kNoEffects);
    const frame_view v = frame_reader_scan(fr, memory);
    ASSERT_EQ(v.pixels, memory.data() + 0x800000);
    EXPECT_EQ(v.width, 8);
    EXPECT_EQ(v.height, 4);
    EXPECT_EQ(v.bytes(), 128u);
    // Stopped, or a frame reaching past memory: nothing is scanned.
    frame_reader_write(fr, FR_FRAME1 + FR_HEIGHT, 5, 0, kNoEffects);
    EXPECT_EQ(frame_reader_scan(fr, memory).pixels, nullptr);
    frame_reader_write(fr, FR_CONTROL, FR_STOP, 0, kNoEffects);
    frame_reader_write(fr, FR_ACTIVE_FRAME, 0, 0, kNoEffects);
    EXPECT_EQ(frame_reader_scan(fr, memory).pixels, nullptr);
}

// The decoder's repack and the frame reader agree on the pixel layout: the
// repacked bytes in memory are blue, green, red, 0, and the picture the
// reader scans out through the mixer shows the colour the decoder gave.
TEST(FrameReader, ReadsTheRepackedPixelsAsBlueGreenRedZero) {
    const uint8_t rgb[2 * 3] = {0x12, 0x34, 0x56, 0xFE, 0x01, 0x80};
    std::vector<uint8_t> memory(2 * 1 * 4, 0xAA);
    repack_rgb24_to_bgr0(rgb, memory.data(), 2);
    const uint8_t bgr0[8] = {0x56, 0x34, 0x12, 0x00, 0x80, 0x01, 0xFE, 0x00};
    EXPECT_EQ(0, memcmp(memory.data(), bgr0, 8));

    frame_reader fr;
    frame_reader_reset(fr);
    configure(fr, 2, 1);
    const frame_view view = frame_reader_scan(fr, memory);
    ASSERT_EQ(view.pixels, memory.data());
    mixer m;
    mixer_reset(m);
    mixer_write(m, MIX_LAYER2_ENABLE, 1, kNoEffects);
    mixer_write(m, MIX_CONTROL, MIX_GO, kNoEffects);
    rgb_image out;
    mixer_compose(m, view, out);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(px(out, x, 0)[c], rgb[x * 3 + c]) << x << "," << c;
}

TEST(ContactSheet, LaysOutThumbnailsWithCaptions) {
    std::vector<snapshot> snaps;
    for (int i = 0; i < 7; ++i) {
        rgb_image t;
        t.width = 32;
        t.height = 18;
        t.rgb.assign(32 * 18 * 3, uint8_t(200));
        snaps.push_back({uint64_t(25 * (i + 1)), int64_t(i) * 1000000000, t});
    }
    const rgb_image sheet = contact_sheet(snaps);
    EXPECT_EQ(sheet.width, 8 + CONTACT_COLUMNS * (32 + 8));
    EXPECT_EQ(sheet.height, 8 + 2 * (18 + 22 + 8));
    EXPECT_EQ(px(sheet, 8, 8)[0], 200);             // first thumbnail
    EXPECT_EQ(px(sheet, 8 + 40, 8 + 48)[0], 0x30);  // no eighth thumbnail
    EXPECT_EQ(snapshot_caption(25, 1500000000), "#25 t=1.500s");
    // The caption is drawn: some caption pixels are bright.
    int bright = 0;
    for (int y = 8 + 18; y < 8 + 18 + 22; ++y)
        for (int x = 8; x < 8 + 32; ++x) bright += px(sheet, x, y)[0] > 0xE0;
    EXPECT_GT(bright, 10);
}

TEST(ContactSheet, LongRunsKeepABoundedEvenSpreadOfSnapshots) {
    contact_thumbs c;
    std::vector<uint64_t> made;  // thumbnails actually asked for
    for (uint64_t k = 0; k < 1000; ++k) {
        if (contact_wants_next(c)) made.push_back(k);
        contact_add(c, snapshot{k, 0, rgb_image{2, 2, std::vector<uint8_t>(12, uint8_t(k))}});
        ASSERT_LT(c.kept.size(), CONTACT_MAX);
    }
    // Thinning keeps every kept thumbnail whole, with its own pixels.
    for (const snapshot& s : c.kept) {
        EXPECT_EQ(s.thumb.width, 2) << s.picture;
        EXPECT_EQ(s.thumb.rgb, std::vector<uint8_t>(12, uint8_t(s.picture))) << s.picture;
    }
    // Every kept snapshot is one step of the final stride from the last,
    // starting with the run's first.
    ASSERT_FALSE(c.kept.empty());
    EXPECT_EQ(c.kept.front().picture, 0u);
    for (size_t i = 1; i < c.kept.size(); ++i)
        EXPECT_EQ(c.kept[i].picture - c.kept[i - 1].picture, c.spread.stride);
    EXPECT_GE(c.kept.size(), CONTACT_MAX / 2 - 1);
    EXPECT_GT(c.kept.back().picture + c.spread.stride, 1000 - c.spread.stride);
    // Thumbnails are only made for snapshots that may be kept.
    EXPECT_LT(made.size(), 200u);
    // A short run keeps every snapshot.
    contact_thumbs s;
    for (uint64_t k = 0; k < CONTACT_MAX - 1; ++k) contact_add(s, snapshot{k, 0, {}});
    EXPECT_EQ(s.kept.size(), CONTACT_MAX - 1);
}

TEST(ContactSheet, KeptThumbnailsAreDrawnUnchangedInTheRoomTakenWithTheFirst) {
    const auto thumb = [](int k) {
        rgb_image t{32, 18, {}};
        for (int i = 0; i < 32 * 18 * 3; ++i) t.rgb.push_back(uint8_t(i * 7 + k));
        return t;
    };
    contact_thumbs c;
    contact_add(c, snapshot{25, 0, thumb(0)});
    ASSERT_EQ(c.kept.size(), 1u);
    EXPECT_EQ(contact_sheet(c.kept).rgb, contact_sheet({{25, 0, thumb(0)}}).rgb);
    // The room for a full sheet is there from the first thumbnail on, and
    // every thumbnail kept later is held in it.
    EXPECT_EQ(c.spare.size(), CONTACT_MAX - 1);
    std::vector<const uint8_t*> room{c.kept[0].thumb.rgb.data()};
    for (const std::vector<uint8_t>& b : c.spare) room.push_back(b.data());
    std::vector<snapshot> plain{{25, 0, thumb(0)}};
    for (int k = 1; k < 500; ++k) {
        if (contact_wants_next(c)) plain.push_back({uint64_t(25 * (k + 1)), 0, thumb(k)});
        contact_add(c, snapshot{uint64_t(25 * (k + 1)), 0, thumb(k)});
        for (const snapshot& s : c.kept)
            ASSERT_NE(std::find(room.begin(), room.end(), s.thumb.rgb.data()), room.end()) << k;
    }
    // The same snapshots as those kept, given afresh, draw the same sheet.
    std::vector<snapshot> want;
    for (const snapshot& s : c.kept)
        for (const snapshot& p : plain)
            if (p.picture == s.picture) want.push_back(p);
    ASSERT_EQ(want.size(), c.kept.size());
    EXPECT_EQ(contact_sheet(c.kept).rgb, contact_sheet(want).rgb);
}
