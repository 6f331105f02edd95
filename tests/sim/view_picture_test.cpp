// SPDX-License-Identifier: GPL-2.0-or-later
// What the live window and its key snapshots read of the board: the
// registers and the frame they show as one picture, the frame as the reader
// scanned it at the select, whatever the program writes into its buffers
// after that.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "board_rig.h"
#include "hw/frame_reader_regs.h"
#include "hw/mixer_regs.h"

using namespace sim;

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr size_t kWords = size_t(kWidth) * kHeight;
constexpr uint32_t kFrameBase[2] = {0, 0x800000};

// Both frames kWidth x kHeight, the reader started on frame 0 (the start
// frame: nothing shown yet).
void start_reader(const board_rig& rig) {
    volatile uint32_t* mix = rig.block(VIP_MIX_PHYS);
    reg_write(mix, MIX_LAYER2_ENABLE, 1);
    reg_write(mix, MIX_CONTROL, MIX_GO);
    volatile uint32_t* fr = rig.block(VIP_FRAME_READER0_PHYS);
    for (int f = 0; f < 2; ++f) {
        const uint32_t group = f == 0 ? FR_FRAME0 : FR_FRAME1;
        reg_write(fr, group + FR_BASE, kFrameBase[f]);
        reg_write(fr, group + FR_WIDTH, kWidth);
        reg_write(fr, group + FR_HEIGHT, kHeight);
    }
    reg_write(fr, FR_CONTROL, FR_GO);
    reg_write(fr, FR_ACTIVE_FRAME, 0);
}

// Every pixel of frame `f` set to `value`, the way the program copies a
// picture in: plain stores, no lock.
void fill_frame(const board_rig& rig, int f, uint32_t value) {
    auto* words = reinterpret_cast<uint32_t*>(rig.memory(kFrameBase[f]));
    std::fill(words, words + kWords, value);
}

void select_frame(const board_rig& rig, int f) {
    reg_write(rig.block(VIP_FRAME_READER0_PHYS), FR_ACTIVE_FRAME, uint32_t(f));
}

// The value every pixel of the picture holds, or a note that it is torn.
std::string picture_value(const board_picture& p) {
    if (p.width != kWidth || p.height != kHeight) return "no frame";
    std::vector<uint32_t> words(kWords);
    memcpy(words.data(), p.pixels->data(), kWords * 4);
    const uint32_t first = words[0];
    for (uint32_t w : words)
        if (w != first) return "torn";
    return std::to_string(first);
}

std::atomic<uint64_t> program_selects{0};

// The view's thread held between the registers and the pixels until the
// program has selected twice more: the picture its registers named has been
// rewritten by then. A program that cannot select meanwhile (it waits for
// the view) is waited for no longer than a short while.
void hold_until_two_selects() {
    const uint64_t from = program_selects.load();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (program_selects.load() < from + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

}  // namespace

// The program double-buffers as fast as it can, picture k (every pixel k)
// into the frame not shown, then selects it; the view is held between its
// reads each time. Every picture it gets is whole and the one its count
// names.
TEST(ViewPicture, RegistersAndPixelsAreOnePictureWhileTheProgramGoesOn) {
    board_rig rig;
    start_reader(rig);
    rig.b->face.keep_pictures(rig.b->face.ctx, kept_size::whole);
    rig.b->hold_picture_read = hold_until_two_selects;
    program_selects = 0;
    constexpr int kLooks = 8;
    std::atomic<int> looks{0};
    std::vector<std::string> wrong;
    std::thread view([&] {
        board_picture p;
        for (int i = 0; i < kLooks; ++i) {
            rig.b->face.read_picture(rig.b->face.ctx, p);
            const std::string got = picture_value(p);
            if (got != std::to_string(p.pictures))
                wrong.push_back("picture " + std::to_string(p.pictures) + " shows " + got);
            looks++;
        }
    });
    for (uint32_t k = 1; looks.load() < kLooks; ++k) {
        const int f = int(k % 2);
        fill_frame(rig, f, k);
        select_frame(rig, f);
        program_selects++;
    }
    view.join();
    rig.b->hold_picture_read = nullptr;
    EXPECT_EQ(wrong, std::vector<std::string>{});
    rig.finish();
}

// At a pass's start the program writes its first picture into frame 0 even
// while frame 0 is shown: the board shows the frame as it was at the
// select until the program selects it again.
TEST(ViewPicture, AFrameRewrittenWhileShownIsSeenAtItsNextSelect) {
    board_rig rig;
    board_picture p;
    const board_face& face = rig.b->face;
    face.keep_pictures(face.ctx, kept_size::whole);  // as the window opens
    face.read_picture(face.ctx, p);
    EXPECT_EQ(p.width, 0);
    start_reader(rig);
    face.read_picture(face.ctx, p);
    EXPECT_EQ(picture_value(p), "0");
    fill_frame(rig, 0, 7);
    face.read_picture(face.ctx, p);
    EXPECT_EQ(picture_value(p), "0");
    EXPECT_EQ(p.pictures, 0u);
    select_frame(rig, 0);
    face.read_picture(face.ctx, p);
    EXPECT_EQ(picture_value(p), "7");
    EXPECT_EQ(p.pictures, 1u);
    rig.finish();
}

// A window drawn at half size has the board keep a quarter of the bytes,
// each pixel the mean of a square of four, taken at the select as the whole
// frame is; a snapshot's whole frame is then the one scanned now.
TEST(ViewPicture, AHalvedPictureIsTheFrameAtItsSelectAndAWholeOneIsScannedNow) {
    board_rig rig;
    const board_face& face = rig.b->face;
    start_reader(rig);
    face.keep_pictures(face.ctx, kept_size::halved);
    auto* words = reinterpret_cast<uint32_t*>(rig.memory(kFrameBase[1]));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) words[y * kWidth + x] = uint32_t(x + 2 * y) << 8;
    select_frame(rig, 1);
    fill_frame(rig, 1, 7);  // rewritten while shown
    board_picture p;
    face.read_picture(face.ctx, p);
    ASSERT_TRUE(p.halved);
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.pixels->size(), kWords);
    std::vector<std::string> wrong;
    for (int j = 0; j < kHeight / 2; ++j)
        for (int i = 0; i < kWidth / 2; ++i) {
            uint32_t got = 0;
            memcpy(&got, p.pixels->data() + (size_t(j) * (kWidth / 2) + i) * 4, 4);
            if (got != uint32_t(2 * i + 4 * j + 2) << 8)
                wrong.push_back(std::to_string(i) + "," + std::to_string(j));
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(p.layer2().pixels, nullptr);
    face.read_whole_picture(face.ctx, p);
    EXPECT_FALSE(p.halved);
    EXPECT_EQ(picture_value(p), "7");
    face.keep_pictures(face.ctx, kept_size::whole);
    face.read_picture(face.ctx, p);
    EXPECT_FALSE(p.halved);
    EXPECT_EQ(picture_value(p), "7");
    rig.finish();
}
