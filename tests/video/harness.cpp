// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/video/harness.h"

#include <cstdio>
#include <regex>

#include <gtest/gtest.h>

#include "hw/clock.h"
#include "hw/pause.h"
#include "tests/support/captures.h"
#include "tests/support/media.h"
#include "video/mpeg.h"

namespace {

// Runs the decode loop with callbacks that write what it does into one decode_run, handed to them
// through their context pointers. Each pass opens the file, decodes, closes it, notes the count
// shown and then waits if idle. Waiting takes no real time: the pause callback advances the same
// clock that the clock callback reports.
struct recording_display {
    decode_run* run;
    const uint32_t* frames[2];
    bool keep;
};

void record_move(void* ctx) {
    static_cast<recording_display*>(ctx)->run->display += 'M';
}

void record_select(void* ctx, int nActiveFrame) {
    auto* d = static_cast<recording_display*>(ctx);
    d->run->display += static_cast<char>('0' + nActiveFrame);
    d->run->selects.push_back(static_cast<uint32_t>(nActiveFrame));
    // Copied at once, because later pictures overwrite the same two buffers. An index other than 0
    // or 1 is still listed in `selects` but must not index `frames`.
    if (d->keep && (nActiveFrame == 0 || nActiveFrame == 1)) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(d->frames[nActiveFrame]);
        d->run->shown.emplace_back(bytes, bytes + FRAME_PIXELS * 4);
    }
}

void record_pause(void* ctx, unsigned usec) {
    static_cast<decode_run*>(ctx)->pauses.push_back(usec);
    // Widened before multiplying, since 32-bit nanoseconds would wrap after about 4.29 s; a 40000
    // us pause adds 40000000 ns.
    harness_clock_ns += int64_t{usec} * 1000;
}

int64_t harness_now(void*) {
    return harness_clock_ns;
}

}  // namespace

// decode_file does not reset this, so time carries over from one call to the next.
int64_t harness_clock_ns = 0;

decode_run decode_file(const std::string& path, int passes, bool keep_pictures, bool capture_output,
                       mpeg_thread_state* state) {
    decode_run run;
    mpeg_thread_state own_state;
    mpeg_thread_state& st = state ? *state : own_state;
    const hw_pause_ops pause{record_pause, &run};
    hw_install_pause(&pause);
    const hw_clock_ops clock{harness_now, nullptr};
    hw_install_clock(&clock);
    recording_bus bus;
    // A non-black fill, so pixels the loop leaves unwritten do not pass for black padding.
    std::vector<uint32_t> frame0(FRAME_PIXELS, 0xDEADBEEF), frame1(FRAME_PIXELS, 0xDEADBEEF);
    recording_display d{&run, {frame0.data(), frame1.data()}, keep_pictures};
    const mpeg_display display{record_move, record_select, &d};

    if (capture_output) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    for (int i = 0; i < passes; ++i) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            ADD_FAILURE() << "cannot open " << path;
            // Leaves the loop rather than the function, so output capture and the installed hooks
            // are still undone below.
            break;
        }
        const mpeg_pass pass = mpg_decode(f, 0, frame0.data(), frame1.data(), display, st);
        fclose(f);
        run.per_pass.push_back(pass.shown);
        mpg_wait_if_idle(pass);
    }
    fflush(stdout);
    if (capture_output) {
        run.out = testing::internal::GetCapturedStdout();
        run.err = testing::internal::GetCapturedStderr();
    }
    // The hook tables and `run` are locals, so the hooks must go before this function returns.
    hw_install_pause(nullptr);
    hw_install_clock(nullptr);
    run.log = bus.log;
    return run;  // the recording bus uninstalls itself
}

std::string media(const std::string& name) {
    return test_media("video/" + name);
}

std::string mask_figures(const std::string& text) {
    // Needs a point and three decimals: "rate=12.345MB/s" becomes "rate=#MB/s", while "640x480"
    // stays.
    static const std::regex figure("[0-9]+\\.[0-9]{3}");
    return std::regex_replace(text, figure, "#");
}

uint32_t crc32_of(const picture& p) {
    // The explicit span selects the other overload; passing `p` itself would recurse forever.
    return crc32_of(std::span<const uint8_t>(p));
}
