// SPDX-License-Identifier: GPL-2.0-or-later
// Snapshots written by the worker: the PNG's pixels and the contact sheet's
// thumbnails are what the whole composed picture gives, in the order given.

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "hw/mixer_regs.h"
#include "sim/capture/contact_sheet.h"
#include "sim/capture/mixer_rows.h"
#include "sim/capture/snapshot_queue.h"

using namespace sim;

namespace {

const model_effects kNoEffects{};

std::vector<uint8_t> read_png_rgb(const std::string& path, int* w, int* h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return {};
    *w = int(img.width);
    *h = int(img.height);
    return rgb;
}

// A 640x480 layer of varied pixels, placed partly off the right edge, and
// the placeholder partly off the bottom.
struct scene {
    mixer m;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480 * 4);
    scene(int seed) {
        mixer_reset(m);
        mixer_write(m, MIX_CONTROL, MIX_GO, kNoEffects);
        mixer_write(m, MIX_LAYER1_X, 20 + seed, kNoEffects);
        mixer_write(m, MIX_LAYER1_Y, 800, kNoEffects);
        mixer_write(m, MIX_LAYER1_ENABLE, 1, kNoEffects);
        mixer_write(m, MIX_LAYER2_X, 1500 - seed, kNoEffects);
        mixer_write(m, MIX_LAYER2_Y, 7 * seed, kNoEffects);
        mixer_write(m, MIX_LAYER2_ENABLE, 1, kNoEffects);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t((i * 2654435761u >> 13) + unsigned(seed));
    }
    frame_view view() const { return {pixels.data(), 640, 480}; }
};

TEST(Snapshots, TheWorkerWritesTheComposedPicturesAndTheirThumbnailsInOrder) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    contact_thumbs direct, queued;
    std::vector<rgb_image> composed;
    {
        snapshot_queue q;
        for (int k = 0; k < 5; ++k) {
            const scene s(k);
            rgb_image whole;
            mixer_compose(s.m, s.view(), whole);
            composed.push_back(whole);
            contact_add(direct, snapshot{uint64_t(k), k * 1000, shrink(whole, THUMB_FACTOR)});
            snapshot_job job;
            ASSERT_TRUE(snapshot_take_job(q, job, true));
            job.path = dir + "/" + std::to_string(k) + ".png";
            job.picture = uint64_t(k);
            job.t_ns = k * 1000;
            job.mix = s.m;
            job.width = 640;
            job.height = 480;
            job.pixels = s.pixels;
            EXPECT_TRUE(snapshot_push(q, queued, std::move(job)));
        }
        snapshot_finish(q);
        EXPECT_EQ(q.written, 5u);
        EXPECT_FALSE(q.failed);
        EXPECT_EQ(q.dropped, 0u);
    }
    for (int k = 0; k < 5; ++k) {
        const std::string path = dir + "/" + std::to_string(k) + ".png";
        int w = 0, h = 0;
        EXPECT_EQ(read_png_rgb(path, &w, &h), composed[size_t(k)].rgb) << path;
        EXPECT_EQ(w, 1920);
        EXPECT_EQ(h, 1080);
        std::remove(path.c_str());
    }
    rmdir(dir.c_str());
    EXPECT_EQ(contact_sheet(queued.kept).rgb, contact_sheet(direct.kept).rgb);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

// Pictures whose rows repeat in every way the writer and the thumbnail
// make use of, and some where they do not.
TEST(Snapshots, EveryLayoutDecodesToTheComposedPictureAndItsThumbnail) {
    struct layout {
        const char* name;
        bool go, l1, l2;
        int x1, y1, x2, y2, w, h;
    };
    const layout layouts[] = {
        {"stopped", false, true, true, 100, 100, 200, 200, 64, 48},
        {"both layers off", true, false, false, 100, 100, 200, 200, 64, 48},
        {"placeholder only", true, true, false, 1700, 102, 0, 0, 64, 48},
        {"layer over the placeholder", true, true, true, 100, 100, 400, 300, 640, 480},
        {"layer at the corner, odd size", true, true, true, 5, 7, 0, 0, 33, 17},
        {"layer's last column and row on the picture", true, false, true, 0, 0, 1919, 1079, 8, 8},
        {"layer beside the picture", true, true, true, 10, 10, 2500, 10, 64, 48},
        {"no picture scanned", true, true, true, 10, 10, 100, 100, 0, 0},
        {"layer as large as the picture", true, true, true, 700, 300, 0, 0, 1920, 1080},
    };
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string path = std::string(dir_template) + "/s.png";
    // One worker for all: its buffers carry over from picture to picture.
    snapshot_worker worker;
    for (const layout& l : layouts) {
        mixer m;
        mixer_reset(m);
        if (l.go) mixer_write(m, MIX_CONTROL, MIX_GO, kNoEffects);
        mixer_write(m, MIX_LAYER1_X, uint32_t(l.x1), kNoEffects);
        mixer_write(m, MIX_LAYER1_Y, uint32_t(l.y1), kNoEffects);
        mixer_write(m, MIX_LAYER1_ENABLE, l.l1, kNoEffects);
        mixer_write(m, MIX_LAYER2_X, uint32_t(l.x2), kNoEffects);
        mixer_write(m, MIX_LAYER2_Y, uint32_t(l.y2), kNoEffects);
        mixer_write(m, MIX_LAYER2_ENABLE, l.l2, kNoEffects);
        snapshot_job job;
        job.path = path;
        job.picture = 25;
        job.mix = m;
        job.width = l.w;
        job.height = l.h;
        // Flat bands, repeated rows and noise, as a decoded picture has.
        job.pixels.resize(size_t(l.w) * size_t(l.h) * 4);
        for (size_t i = 0; i < job.pixels.size(); ++i) {
            const size_t row = i / (size_t(l.w) * 4);
            job.pixels[i] = row % 5 < 2 ? uint8_t(row / 5) : uint8_t(i * 2654435761u >> 11);
        }
        const frame_view view{job.pixels.empty() ? nullptr : job.pixels.data(), l.w, l.h};
        rgb_image whole;
        mixer_compose(m, view, whole);
        contact_thumbs c;
        ASSERT_TRUE(snapshot_write(worker, job, c)) << l.name;
        int w = 0, h = 0;
        EXPECT_EQ(read_png_rgb(path, &w, &h), whole.rgb) << l.name;
        const std::vector<uint8_t> first = file_bytes(path);
        ASSERT_EQ(c.kept.size(), 1u);
        contact_thumbs direct;
        contact_add(direct, snapshot{25, 0, shrink(whole, THUMB_FACTOR)});
        EXPECT_EQ(contact_sheet(c.kept).rgb, contact_sheet(direct.kept).rgb) << l.name;
        // A factor whose squares meet the outline's edges, fed a row at a
        // time into a buffer that still holds the row above.
        row_shrinker by3;
        shrink_begin(by3, MIX_OUT_WIDTH, MIX_OUT_HEIGHT, 3);
        std::vector<uint8_t> row(size_t(MIX_OUT_WIDTH) * 3);
        for (int y = 0; y < MIX_OUT_HEIGHT; ++y) {
            mixer_compose_row(m, view, y, row.data());
            shrink_row(by3, row.data());
        }
        EXPECT_EQ(by3.out.rgb, shrink(whole, 3).rgb) << l.name;
        // Deflated: a picture without a layer (6 MB of pixels) is a few
        // tens of kilobytes.
        if (!l.go || !l.l2) {
            EXPECT_LT(first.size(), 64000u) << l.name;
        }
        // The same picture, the same bytes.
        ASSERT_TRUE(snapshot_write(worker, job, c)) << l.name;
        EXPECT_EQ(file_bytes(path), first) << l.name;
    }
    std::remove(path.c_str());
    rmdir(dir_template);
}

TEST(Snapshots, ASnapshotTheWorkerIsBehindOnIsDroppedWhenItMayNotWaitAndAFailedFileEndsThem) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    // The worker's first file is a pipe: it waits in the open until a reader
    // comes, holding its job's buffer.
    const std::string pipe = dir + "/held.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    snapshot_queue q;
    contact_thumbs c;
    const auto push = [&](const std::string& path, bool wait) {
        snapshot_job j;
        if (!snapshot_take_job(q, j, wait)) return false;
        j.path = path;
        j.name = path.substr(path.rfind('/') + 1);
        return snapshot_push(q, c, std::move(j));
    };
    for (size_t i = 0; i < SNAPSHOT_BUFFERS; ++i)
        EXPECT_TRUE(push(i == 0 ? pipe : dir + "/" + std::to_string(i) + ".png", false));
    for (;;) {
        std::lock_guard lock(q.mu);
        if (q.busy) break;
    }
    EXPECT_FALSE(push(dir + "/dropped.png", false));
    EXPECT_EQ(q.dropped, 1u);
    FILE* reader = fopen(pipe.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    char buf[65536];
    while (fread(buf, 1, sizeof buf, reader) > 0) {
    }
    fclose(reader);
    // Waiting, the next one is taken once the worker is done.
    EXPECT_TRUE(push(dir + "/waited.png", true));
    std::string failed_name;
    int failed_errno = 0;
    {
        std::lock_guard lock(q.mu);
        q.on_failure = [&](const std::string& name, int err) {
            failed_name = name;
            failed_errno = err;
        };
    }
    EXPECT_TRUE(push("/nonexistent/folder/x.png", true));
    // Once the failure is known no more snapshots are taken.
    for (;;) {
        std::lock_guard lock(q.mu);
        if (q.failed) break;
    }
    EXPECT_FALSE(push(dir + "/after.png", true));
    snapshot_finish(q);
    EXPECT_EQ(q.dropped, 1u);
    EXPECT_EQ(q.written, SNAPSHOT_BUFFERS + 1);
    EXPECT_TRUE(q.failed);
    EXPECT_EQ(failed_name, "x.png");
    EXPECT_EQ(failed_errno, ENOENT);
    // The sheet counts the snapshots written, not the one that failed.
    EXPECT_EQ(c.spread.offered, SNAPSHOT_BUFFERS + 1);
    EXPECT_NE(access((dir + "/waited.png").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/dropped.png").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/after.png").c_str(), F_OK), -1);
    std::remove(pipe.c_str());
    std::remove((dir + "/waited.png").c_str());
    for (size_t i = 1; i < SNAPSHOT_BUFFERS; ++i)
        std::remove((dir + "/" + std::to_string(i) + ".png").c_str());
    rmdir(dir.c_str());
}

TEST(Snapshots, TheContactSheetWrittenIsTheWholeSheet) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string path = std::string(dir_template) + "/contact.png";
    // A thumbnail with bands of repeated rows and rows all its own.
    const auto thumb = [](int w, int h, int k) {
        rgb_image t{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < w * 3; ++i)
                t.rgb.push_back(y % 7 < 3 ? uint8_t(y / 7 + k) : uint8_t(i * 7 + y + k * 31));
        return t;
    };
    const struct {
        const char* name;
        int count;       // 13: two full rows of cells and one cell in the third
        int without;     // this one has no thumbnail (-1 none)
        int other_size;  // this one is smaller (-1 none)
    } cases[] = {{"thumbnails", 13, -1, -1},
                 {"one thumbnail", 1, -1, -1},
                 {"a row of cells and one more", 7, -1, -1},
                 {"one kept without a thumbnail", 13, 4, -1},
                 {"thumbnails of two sizes", 8, -1, 7}};
    for (const auto& c : cases) {
        contact_thumbs kept;
        std::vector<snapshot> plain;  // the thumbnails as they were given
        for (int k = 0; k < c.count; ++k) {
            const rgb_image t =
                thumb(k == c.other_size ? 100 : 320, k == c.other_size ? 50 : 180, k);
            contact_add(kept, uint64_t(25 * (k + 1)), int64_t(k) * 1000000000,
                        k == c.without ? nullptr : &t);
            plain.push_back({uint64_t(25 * (k + 1)), int64_t(k) * 1000000000,
                             k == c.without ? rgb_image{} : t});
        }
        ASSERT_TRUE(contact_sheet_write(path, kept.kept)) << c.name;
        const rgb_image whole = contact_sheet(plain);
        int w = 0, h = 0;
        EXPECT_EQ(read_png_rgb(path, &w, &h), whole.rgb) << c.name;
        EXPECT_EQ(w, whole.width) << c.name;
        EXPECT_EQ(h, whole.height) << c.name;
    }
    std::remove(path.c_str());
    rmdir(dir_template);
}

// Long runs keep a bounded, even spread of their snapshot files plus the
// latest, and with a bound of at least the sheet's every thumbnail on the
// sheet keeps its file.
TEST(Snapshots, TheFilesKeptAreABoundedEvenSpreadPlusTheLatest) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const auto name = [&](uint64_t k) { return dir + "/" + std::to_string(k) + ".png"; };
    const auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
    const std::string own = dir + "/mine.png";  // a file of the user's
    FILE* mine = fopen(own.c_str(), "wb");
    ASSERT_NE(mine, nullptr);
    fclose(mine);
    for (const size_t bound :
         {size_t(0), size_t(2), size_t(3), size_t(7), size_t(64), CONTACT_MAX}) {
        snapshot_files f;
        f.bound = bound;
        contact_thumbs sheet;
        const uint64_t count = 300;
        for (uint64_t k = 0; k < count; ++k) {
            FILE* file = fopen(name(k).c_str(), "wb");
            ASSERT_NE(file, nullptr);
            fclose(file);
            snapshot_files_add(f, name(k));
            contact_add(sheet, k, 0, nullptr);
            size_t on_disk = 0;
            for (uint64_t i = 0; i <= k; ++i) on_disk += exists(name(i));
            if (bound == 0) {
                ASSERT_EQ(on_disk, k + 1);
                continue;
            }
            ASSERT_LE(on_disk, bound) << bound << " at " << k;
            ASSERT_TRUE(exists(name(k))) << bound << " at " << k;
            ASSERT_TRUE(exists(name(0))) << bound << " at " << k;
        }
        EXPECT_TRUE(exists(own)) << bound;
        if (bound == 0) {
            for (uint64_t k = 0; k < count; ++k) std::remove(name(k).c_str());
            continue;
        }
        // Besides the latest, the files kept are every stride-th, from the
        // first on, and at least half the bound of them.
        std::vector<uint64_t> kept;
        for (uint64_t k = 0; k + 1 < count; ++k)
            if (exists(name(k))) kept.push_back(k);
        EXPECT_GE(kept.size() + 1, bound / 2) << bound;
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], i * f.spread.stride) << bound;
        EXPECT_GT(kept.back() + 2 * f.spread.stride, count) << bound;
        if (bound >= CONTACT_MAX) {
            for (const snapshot& s : sheet.kept) EXPECT_TRUE(exists(name(s.picture))) << bound;
        }
        for (uint64_t k = 0; k < count; ++k) std::remove(name(k).c_str());
    }
    std::remove(own.c_str());
    rmdir(dir_template);
}

}  // namespace
