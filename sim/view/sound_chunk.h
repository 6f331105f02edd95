// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What one callback of the sound device takes, kept apart from sound.h so
// that the tests that pace SDL's disk driver by it need no SDL.

#include <cstdint>

namespace sim {

// 20 ms (SDL's usual 1024 frames at 48 kHz) wakes the device's thread half
// as often as 10 ms did, for the same depth heard.
inline constexpr uint32_t SOUND_CHUNK_MS = 20;

}  // namespace sim
