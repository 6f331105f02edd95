// SPDX-License-Identifier: GPL-2.0-or-later
// Frame reader and mixer control: the exact store sequences.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/main.h"
#include "tests/support/recording_bus.h"

namespace {

// Points the program's two register pointers at recorded blocks, so that each store is logged
// under its board address. It has to exist before the call under test, which stores through them.
struct display_bus : recording_bus {
    display_bus() {
        h2p_vip_mix_addr = block_at(0xFF200000);
        h2p_vip_frame_reader0_addr = block_at(0xFF200100);
    }
};

// Final value of each word written, by word number relative to `base`.
std::map<unsigned, uint32_t> final_words(const std::vector<bus_access>& log, uint32_t base) {
    std::map<unsigned, uint32_t> words;
    // A later store to a word replaces the earlier one, and a word never stored gets no entry, so
    // comparing whole maps also shows stray stores. 0xFF20010C, for instance, is word 3.
    for (const auto& a : log)
        if (a.rw == 'W' && a.addr >= base && a.addr < base + 0x100)
            words[(a.addr - base) / 4] = a.value;
    return words;
}

}  // namespace

TEST(Display, MixerSetUpStoresInOrder) {
    display_bus bus;
    VIP_MIX_Config();
    const std::vector<bus_access> want = {W(0xFF200000, 0), W(0xFF200008, 130), W(0xFF20000C, 770),
                                          W(0xFF200010, 1), W(0xFF200014, 0),   W(0xFF200018, 0),
                                          W(0xFF20001C, 1), W(0xFF200000, 1)};
    EXPECT_EQ(bus.log, want);
}

TEST(Display, FrameReaderSetUpFor640x480) {
    display_bus bus;
    testing::internal::CaptureStdout();
    VIP_FR_Config(640, 480);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Width=640\r\n");

    for (const auto& a : bus.log) EXPECT_EQ(a.rw, 'W') << "no frame reader register is read";
    // Stops here on a short log, as size() - 2 would wrap round below.
    ASSERT_GE(bus.log.size(), 3u);
    EXPECT_EQ(bus.log.front(), W(0xFF200100, 0));
    EXPECT_EQ(bus.log[bus.log.size() - 2], W(0xFF200100, 1));
    EXPECT_EQ(bus.log.back(), W(0xFF20010C, 0));

    const std::map<unsigned, uint32_t> want = {
        {0, 1},  {3, 0},         {4, 0},       {5, 307200},  {6, 307200}, {8, 640},  {9, 480},
        {10, 0}, {11, 0x800000}, {12, 307200}, {13, 307200}, {15, 640},   {16, 480}, {17, 0}};
    EXPECT_EQ(final_words(bus.log, 0xFF200100), want);  // words 1, 2, 7 and 14 never written
    // The map has 14 words and word 0 is stored twice, 0 first and 1 near the end, so the other 13
    // are stored once each.
    EXPECT_EQ(bus.log.size(), 15u);
}

TEST(Display, FrameSelectIsOneStore) {
    display_bus bus;
    VIP_FR0_SetActiveFrame(1);
    EXPECT_EQ(bus.log, (std::vector<bus_access>{W(0xFF20010C, 1)}));
}

TEST(Display, TheDecodeLoopsDisplayStepsTheWindowAndSelectsTheFrame) {
    display_bus bus;
    // The position is kept by the program, not by this test, so the expected stores are built from
    // the state after the step.
    const motion_state before = MPEG_MoveState();
    vip_display.move(vip_display.ctx);
    const motion_state after = MPEG_MoveState();
    vip_display.select_frame(vip_display.ctx, 1);
    vip_display.select_frame(vip_display.ctx, 0);
    // x stands still for a step when it turns at 0, so this check needs a start elsewhere or
    // moving right.
    EXPECT_NE(after.x, before.x);
    const std::vector<bus_access> want = {W(0xFF200000, 0),
                                          W(0xFF200014, static_cast<uint32_t>(after.x)),
                                          W(0xFF200018, static_cast<uint32_t>(after.y)),
                                          W(0xFF200000, 1),
                                          W(0xFF20010C, 1),
                                          W(0xFF20010C, 0)};
    EXPECT_EQ(bus.log, want);
}

// The x and y words of layer 2 lie 12 bytes above those of layer 1: 0x14 and 0x18 against 0x08 and
// 0x0C.
TEST(Display, LayerMoveIsFourStores) {
    display_bus bus;
    VIP_MIX_Move(2, 635, 55);
    VIP_MIX_Move(1, 7, 8);
    const std::vector<bus_access> want = {W(0xFF200000, 0), W(0xFF200014, 635), W(0xFF200018, 55),
                                          W(0xFF200000, 1), W(0xFF200000, 0),   W(0xFF200008, 7),
                                          W(0xFF20000C, 8), W(0xFF200000, 1)};
    EXPECT_EQ(bus.log, want);
}

TEST(Display, MoveOfANonexistentLayerStoresNothing) {
    display_bus bus;
    for (int layer : {0, 3, -1, 100}) {
        testing::internal::CaptureStderr();
        VIP_MIX_Move(layer, 1, 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("no mixer layer " + std::to_string(layer)), std::string::npos) << err;
    }
    // Not even the leading 0 at the base goes out, so the layer number is tested before the first
    // store.
    EXPECT_TRUE(bus.log.empty());
}
