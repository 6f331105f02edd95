// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The audio benchmarks' board: the virtual board with fast pacing (never the
// real one: they run on a PC), its captures in a folder of their own, and
// the codec started as the programs start it, so that the FIFO drains.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include "app/main.h"
#include "audio/audio_control.h"
#include "hw/board_select.h"
#include "hw/thread.h"

struct audio_board {
    std::string dir;
    register_windows windows{};
    bool ready = false;

    explicit audio_board(const std::string& settings) {
        char tmpl[] = "/tmp/float-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        setenv("FLOAT_BOARD", ("virtual,pace=fast,quiet=1," + settings + ",out=" + dir).c_str(), 1);
        // Links the seam's thread calls in, which the board module needs.
        hw_install_thread(nullptr);
        board_select(nullptr);
        if (!map_register_windows(&windows)) return;
        oc_i2c_audio_init();
        AUDIO_Init();
        init_audio();
        ready = true;
    }
};

// Ends the benchmark. The captures are of no interest: the folder goes, and
// the board's own end, which would write them, is not run.
[[noreturn]] inline void audio_board_end(const audio_board& b, int status) {
    fflush(stdout);
    fflush(stderr);
    std::error_code ec;
    if (!b.dir.empty()) std::filesystem::remove_all(b.dir, ec);
    _exit(status);
}
