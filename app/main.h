// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Entry sequences, register windows, frame reader and mixer control, window
// motion.

#include <cstdint>

#include "video/display.h"

// Block pointers into the mapped windows, set once before the video thread
// starts (the audio blocks' pointers are declared in audio/audio_control.h).
extern volatile uint32_t* h2p_vip_mix_addr;
extern volatile uint32_t* h2p_vip_frame_reader0_addr;
extern volatile uint32_t* h2p_memory_addr;

// The video thread's argument record.
struct thdata {
    char szMpegFile[64];
    int32_t ID;
    volatile uint32_t* frame0;
    volatile uint32_t* frame1;
};

// Register windows: the two mappings and the descriptor that holds them.
struct register_windows {
    int fd = -1;
    void* virtual_base = nullptr;
    void* axi_virtual_base = nullptr;
};

// Opens the memory device, maps both windows and publishes the block
// pointers. On failure prints the message and returns false.
bool map_register_windows(register_windows* w);
// floatshow's end of run: unmaps the lightweight-bridge window and closes the
// device. Returns main's status (0, or 1 after "ERROR: munmap() failed...").
int unmap_register_windows(register_windows* w);

// Frame reader and mixer control.
void VIP_MIX_Config();
void VIP_FR_Config(int Width, int Height);
void VIP_FR0_SetActiveFrame(int nActiveFrame);
// Layers other than 1 and 2 are refused with a message on standard error;
// nothing is stored.
void VIP_MIX_Move(int nLayer, int x, int y);

// Window motion: one step of the video window.
void MPEG_Move();
// Where the window is and where it is heading (read-only view of the state).
struct motion_state {
    int x, y;
    bool right, down;
};
motion_state MPEG_MoveState();
// The step rule itself, applied to any state (MPEG_Move applies it to the
// process-wide one).
void motion_step(motion_state* s);

// The display the decode loop drives: MPEG_Move, then VIP_FR0_SetActiveFrame.
extern const mpeg_display vip_display;

// Video thread entry; ptr is a thdata*.
void* mpg_decode_thread(void* ptr);

// The two entry sequences.
int floatshow_main(int argc, char** argv);
int floatjuke_main(int argc, char** argv);

// The files a run of each program reads, video and song, as its command
// line names them or by their defaults; null-terminated, for the board.
struct program_files {
    const char* names[3];
};
program_files floatshow_files(int argc, char** argv);
program_files floatjuke_files(int argc, char** argv);
