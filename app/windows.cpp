// SPDX-License-Identifier: GPL-2.0-or-later
// Register windows: the memory device, the two bridge mappings and the block
// pointers derived from them.

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdio>

#include "app/main.h"
#include "audio/audio_control.h"
#include "hw/memdev.h"
#include "hw/memory_map.h"

// These stay null until map_register_windows succeeds, so it must come before any VIP or audio
// register access.
volatile uint32_t* h2p_vip_mix_addr = nullptr;
volatile uint32_t* h2p_vip_frame_reader0_addr = nullptr;
volatile uint32_t* h2p_memory_addr = nullptr;

namespace {
volatile uint32_t* at(void* base, uint32_t offset) {
    // Offsets are in bytes, hence the step through char*: an offset of 0x20 moves 8 registers on,
    // where adding it to a uint32_t pointer would move 32.
    return reinterpret_cast<volatile uint32_t*>(static_cast<char*>(base) + offset);
}
}  // namespace

bool map_register_windows(register_windows* w) {
    w->fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
    if (w->fd == -1) {
        puts("ERROR: could not open \"/dev/mem\"...");
        return false;
    }
    w->virtual_base =
        hw_mmap(nullptr, HW_REGS_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, w->fd, HW_REGS_BASE);
    // mmap reports failure as MAP_FAILED, not as null, so a null test would miss it.
    if (w->virtual_base == MAP_FAILED) {
        puts("ERROR: mmap() failed...");
        hw_close(w->fd);
        return false;
    }
    w->axi_virtual_base =
        hw_mmap(nullptr, AXI_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, w->fd, AXI_BASE);
    if (w->axi_virtual_base == MAP_FAILED) {
        puts("ERROR: axi mmap() failed...");
        hw_close(w->fd);
        return false;
    }
    // Published only after both mappings have succeeded, so a failed start leaves every block
    // pointer as it was.
    h2p_vip_frame_reader0_addr = at(w->virtual_base, VIP_FRAME_READER0_OFFSET);
    oc_i2c_audio_addr = at(w->virtual_base, OC_I2C_AUDIO_OFFSET);
    audio_addr = at(w->virtual_base, AUDIO_FIFO_OFFSET);
    h2p_memory_addr = static_cast<volatile uint32_t*>(w->axi_virtual_base);
    h2p_vip_mix_addr = at(w->virtual_base, VIP_MIX_OFFSET);
    return true;
}

// floatshow calls this after pthread_join, because the video thread writes mixer and frame reader
// registers through this window until it ends.
int unmap_register_windows(register_windows* w) {
    if (hw_munmap(w->virtual_base, HW_REGS_SPAN) != 0) {
        puts("ERROR: munmap() failed...");
        hw_close(w->fd);
        return 1;
    }
    hw_close(w->fd);
    return 0;
}
