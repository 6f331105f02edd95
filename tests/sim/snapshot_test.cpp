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
#include "sim/capture/picture.h"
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
            contact_add(direct, {uint64_t(k), k * 1000, shrink(whole, THUMB_FACTOR), {}});
            snapshot_job job = snapshot_take_job(q);
            job.path = dir + "/" + std::to_string(k) + ".png";
            job.picture = uint64_t(k);
            job.t_ns = k * 1000;
            job.mix = s.m;
            job.width = 640;
            job.height = 480;
            job.pixels = s.pixels;
            EXPECT_TRUE(snapshot_push(q, queued, std::move(job), true));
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

TEST(Snapshots, AFullQueueDropsAJobWhenItMayNotWaitAndAFailedFileEndsTheSnapshots) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    // The worker's first file is a pipe: it waits in the open until a reader
    // comes, and the queue behind it fills.
    const std::string pipe = dir + "/held.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    snapshot_queue q;
    contact_thumbs c;
    const auto job = [&](const std::string& path) {
        snapshot_job j = snapshot_take_job(q);
        j.path = path;
        return j;
    };
    EXPECT_TRUE(snapshot_push(q, c, job(pipe), true));
    for (;;) {
        std::lock_guard lock(q.mu);
        if (q.busy) break;
    }
    for (size_t i = 0; i < SNAPSHOT_QUEUE_MAX; ++i)
        EXPECT_TRUE(snapshot_push(q, c, job(dir + "/" + std::to_string(i) + ".png"), false));
    EXPECT_FALSE(snapshot_push(q, c, job(dir + "/dropped.png"), false));
    FILE* reader = fopen(pipe.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    char buf[65536];
    while (fread(buf, 1, sizeof buf, reader) > 0) {
    }
    fclose(reader);
    std::string failed_name;
    int failed_errno = 0;
    q.on_failure = [&](const std::string& name, int err) {
        failed_name = name;
        failed_errno = err;
    };
    snapshot_job bad = job("/nonexistent/folder/x.png");
    bad.name = "snap/x.png";
    EXPECT_TRUE(snapshot_push(q, c, std::move(bad), true));
    // Once the failure is known no more snapshots are taken.
    for (;;) {
        std::lock_guard lock(q.mu);
        if (q.failed) break;
    }
    EXPECT_FALSE(snapshot_push(q, c, job(dir + "/after.png"), true));
    snapshot_finish(q);
    EXPECT_EQ(q.dropped, 1u);
    EXPECT_EQ(q.written, SNAPSHOT_QUEUE_MAX + 1);
    EXPECT_TRUE(q.failed);
    EXPECT_EQ(failed_name, "snap/x.png");
    EXPECT_EQ(failed_errno, ENOENT);
    // The sheet counts the snapshots written, not the one that failed.
    EXPECT_EQ(c.offered, SNAPSHOT_QUEUE_MAX + 1);
    EXPECT_NE(access((dir + "/0.png").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/dropped.png").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/after.png").c_str(), F_OK), -1);
    std::remove(pipe.c_str());
    for (size_t i = 0; i < SNAPSHOT_QUEUE_MAX; ++i)
        std::remove((dir + "/" + std::to_string(i) + ".png").c_str());
    rmdir(dir.c_str());
}

TEST(Snapshots, TheContactSheetWrittenARowOfCellsAtATimeIsTheWholeSheet) {
    char dir_template[] = "/tmp/snapshot_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string path = std::string(dir_template) + "/contact.png";
    // 13 thumbnails: two full rows of cells and one cell in the third.
    contact_thumbs c;
    for (int k = 0; k < 13; ++k) {
        rgb_image t{320, 180, {}};
        for (size_t i = 0; i < 320 * 180 * 3; ++i) t.rgb.push_back(uint8_t(i * 7 + size_t(k) * 31));
        contact_add(c, {uint64_t(25 * (k + 1)), int64_t(k) * 1000000000, t, {}});
    }
    ASSERT_TRUE(contact_sheet_write(path, c.kept));
    const rgb_image whole = contact_sheet(c.kept);
    int w = 0, h = 0;
    EXPECT_EQ(read_png_rgb(path, &w, &h), whole.rgb);
    EXPECT_EQ(w, whole.width);
    EXPECT_EQ(h, whole.height);
    std::remove(path.c_str());
    rmdir(dir_template);
}

}  // namespace
