// SPDX-License-Identifier: GPL-2.0-or-later
// The video thread: shows the video file over and over.

#include <pthread.h>

#include <cstdio>

#include "app/main.h"
#include "video/mpeg.h"

namespace {
void move_window(void*) {
    MPEG_Move();
}
void select_frame(void*, int nActiveFrame) {
    VIP_FR0_SetActiveFrame(nActiveFrame);
}
}  // namespace

const mpeg_display vip_display = {move_window, select_frame, nullptr};

void* mpg_decode_thread(void* ptr) {
    const thdata* data = static_cast<const thdata*>(ptr);
    printf("play %s...\r\n", data->szMpegFile);
    // Declared outside the loop, so one state object is handed to every pass instead of a fresh
    // one per pass.
    mpeg_thread_state state;
    for (;;) {
        // Reopened for each pass, so a file replaced under the same name is picked up at the next
        // one.
        FILE* file = fopen(data->szMpegFile, "rb");
        if (!file) {
            printf("Could not open file %s \n", data->szMpegFile);
            // Ends this thread only: floatshow's main still plays its song before joining.
            pthread_exit(nullptr);
        }
        const mpeg_pass pass =
            mpg_decode(file, data->ID, data->frame0, data->frame1, vip_display, state);
        fclose(file);
        mpg_wait_if_idle(pass);
    }
}
