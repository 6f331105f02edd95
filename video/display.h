// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the decode loop does on the display for each shown picture. The
// caller fills it in (on the board: the window step and the frame reader's
// frame select); the decode loop knows nothing of the blocks behind it.

struct mpeg_display {
    // One step of the video window, after the picture is in its frame buffer.
    void (*move)(void* ctx);
    // Shows frame buffer `nActiveFrame` (0 or 1), the one just written.
    void (*select_frame)(void* ctx, int nActiveFrame);
    void* ctx;
};
