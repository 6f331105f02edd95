// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The DAC stream on the host's sound device (SDL audio). The DAC's takes
// land in a ring that the device's callback empties; the device runs at
// the codec's current rate and is opened again when the rate changes. The
// callback starts playing once a little is buffered (again after a dry
// spell), or at once when the DAC has gone quiet, and skips ahead when the
// ring holds too much, so that what is heard stays within a few tens of
// milliseconds of board time.

#include <SDL2/SDL.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/models/effects.h"
#include "sim/view/sound_chunk.h"

namespace sim {

struct sound_out {
    static constexpr uint64_t RING = 1u << 15;  // sample pairs
    std::unique_ptr<uint32_t[]> ring = std::make_unique<uint32_t[]>(RING);
    std::atomic<uint64_t> written{0}, taken{0};
    std::atomic<uint32_t> rate{0};       // of the pairs from `rate_from` on
    std::atomic<uint64_t> rate_from{0};  // ring position where that rate began

    // The device (the live thread and the callback)
    SDL_AudioDeviceID device = 0;
    uint32_t device_rate = 0;
    uint32_t chunk = 0;  // pairs per callback
    bool priming = true;
    uint64_t seen_written = 0;  // `written` at the last callback
    std::atomic<uint64_t> starved{0}, skipped{0};
};

// The DAC's side, one producer at a time (the audio side's lock).
void sound_push(sound_out& s, const sample_pair* pairs, size_t n, uint32_t rate);

// The live thread's side.
bool sound_open(sound_out& s, uint32_t rate, std::string* why);
// Opens the device again when the DAC's rate has changed.
void sound_follow(sound_out& s);
void sound_close(sound_out& s);

}  // namespace sim
