// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// In-process stand-in for the board around a player: a recording bus whose
// FIFO always has room and whose I2C master always reports a finished,
// acknowledged byte, pauses that only count, a clock that moves by a set step
// at each FIFO status poll (as board time moves by the poll's bus time), and readers that
// turn the bus log back into what reached the DAC and the codec.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hw/clock.h"
#include "hw/pause.h"
#include "tests/support/media.h"
#include "tests/support/recording_bus.h"

struct pair16 {
    uint16_t left, right;
    bool operator==(const pair16&) const = default;
};

struct play_rig {
    recording_bus bus;
    std::vector<unsigned> pauses;
    int64_t now_ns = 0;
    int64_t clock_step_ns = 200;  // about one status load over the bridge

    play_rig();
    ~play_rig();
    play_rig(const play_rig&) = delete;
    play_rig& operator=(const play_rig&) = delete;

    // Sample pairs in the order they were pushed.
    std::vector<pair16> pushes() const;
    // Values written into one codec register, in order.
    std::vector<int> codec_writes(int reg) const;
    // Number of FIFO status polls.
    size_t fifo_polls() const;

   private:
    hw_pause_ops pause_ops_{};
    hw_clock_ops clock_ops_{};
};

// What one call printed.
struct transcript {
    std::string out, err;
};
// Runs `fn` with standard output and standard error captured.
template <class F>
transcript capture(F&& fn);

std::string media(const std::string& name);  // path of a committed audio fixture
std::vector<unsigned char> file_bytes(const std::string& path);
// Writes `bytes` to a fresh file in the test's temporary folder.
std::string temp_file(const std::string& name, const std::vector<unsigned char>& bytes);

// First channel of an independent decode (ffmpeg, 16 bits, no resampling).
// Sets `ok` false when ffmpeg cannot be run or refuses the file.
std::vector<int16_t> ffmpeg_first_channel(const std::string& file, bool* ok);

// `samples` (one channel at `in_hz`) resampled to `out_hz` by ffmpeg's own
// resampler, which shares no code with libsoxr.
std::vector<int16_t> ffmpeg_resampled(const std::vector<int16_t>& samples, int in_hz, int out_hz,
                                      bool* ok);

// Power of `want` over the power of the difference, in dB, over their
// common length less `edge` samples at each end: how closely `got` follows
// `want`, sample for sample.
double snr_db(const std::vector<int16_t>& got, const std::vector<int16_t>& want, size_t edge = 0);

// First channel of an independent decode by sox (16 bits), which reads
// big-endian RIFX files too.
std::vector<int16_t> sox_first_channel(const std::string& file, bool* ok);

// Left samples of pairs whose two channels must be equal.
std::vector<int16_t> mono_of(const std::vector<pair16>& pairs);

#include <gtest/gtest.h>

template <class F>
transcript capture(F&& fn) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    fn();
    fflush(stdout);
    fflush(stderr);
    transcript t;
    t.out = testing::internal::GetCapturedStdout();
    t.err = testing::internal::GetCapturedStderr();
    return t;
}
