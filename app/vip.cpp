// SPDX-License-Identifier: GPL-2.0-or-later
// Frame reader and video mixer set-up, frame select and layer placement.

#include <cstdio>

#include "app/main.h"
#include "hw/frame_reader_regs.h"
#include "hw/memory_map.h"
#include "hw/mixer_regs.h"
#include "hw/reg.h"

// The mixer is stopped while both layers are placed and enabled, then started once. Layer 2 is the
// one MPEG_Move shifts later; its 0,0 here matches the initial motion state, so the first step
// does not jump. start_up runs this before it creates the video thread, which then does the
// moving.
void VIP_MIX_Config() {
    reg_write(h2p_vip_mix_addr, MIX_CONTROL, MIX_STOP);
    reg_write(h2p_vip_mix_addr, MIX_LAYER1_X, 130);
    reg_write(h2p_vip_mix_addr, MIX_LAYER1_Y, 770);
    reg_write(h2p_vip_mix_addr, MIX_LAYER1_ENABLE, 1);
    reg_write(h2p_vip_mix_addr, MIX_LAYER2_X, 0);
    reg_write(h2p_vip_mix_addr, MIX_LAYER2_Y, 0);
    reg_write(h2p_vip_mix_addr, MIX_LAYER2_ENABLE, 1);
    reg_write(h2p_vip_mix_addr, MIX_CONTROL, MIX_GO);
}

void VIP_FR_Config(int Width, int Height) {
    // The word and cycle counts are both one per pixel: start_up's 640x480 gives 307200 for each.
    const uint32_t word = uint32_t(Width * Height);
    const uint32_t cycle = uint32_t(Width * Height);
    const uint32_t interlace = 0;

    reg_write(h2p_vip_frame_reader0_addr, FR_CONTROL, FR_STOP);
    printf("Width=%d\r\n", Width);

    // The reader is given the bare offset, while start_up reaches the same buffer as
    // h2p_memory_addr + FRAME0_OFFSET / 4, counting in 32-bit words. Both must name the same
    // place, or decoded pictures would land where the reader does not look.
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_BASE, FRAME0_OFFSET);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_WORDS, word);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_CYCLES, cycle);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_WIDTH, uint32_t(Width));
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_HEIGHT, uint32_t(Height));
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME0 + FR_INTERLACE, interlace);

    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_BASE, FRAME1_OFFSET);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_WORDS, word);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_CYCLES, cycle);
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_WIDTH, uint32_t(Width));
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_HEIGHT, uint32_t(Height));
    reg_write(h2p_vip_frame_reader0_addr, FR_FRAME1 + FR_INTERLACE, interlace);

    reg_write(h2p_vip_frame_reader0_addr, FR_CONTROL, FR_GO);
    // Frame 0 is shown until the decode loop selects another through vip_display.
    reg_write(h2p_vip_frame_reader0_addr, FR_ACTIVE_FRAME, 0);
}

void VIP_FR0_SetActiveFrame(int nActiveFrame) {
    reg_write(h2p_vip_frame_reader0_addr, FR_ACTIVE_FRAME, uint32_t(nActiveFrame));
}

void VIP_MIX_Move(int nLayer, int x, int y) {
    // Any other layer number would address words beyond the layer registers.
    if (nLayer < 1 || nLayer > MIX_LAYERS) {
        fprintf(stderr, "VIP_MIX_Move: no mixer layer %d (only 1 and 2)\n", nLayer);
        return;
    }
    // Both coordinates change between stop and go, so the mixer does not run with a new x and an
    // old y. The casts keep the values as they are because motion_step holds x within 0..1279 and
    // y within 0..294.
    reg_write(h2p_vip_mix_addr, MIX_CONTROL, MIX_STOP);
    reg_write(h2p_vip_mix_addr, mix_layer_x(nLayer), uint32_t(x));
    reg_write(h2p_vip_mix_addr, mix_layer_y(nLayer), uint32_t(y));
    reg_write(h2p_vip_mix_addr, MIX_CONTROL, MIX_GO);
}
