// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/sound.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Buffer depths in milliseconds of sound: the callback waits for `kPrimeMs`
// before it plays (or for the DAC to go quiet), and skips back to
// `kTargetMs` when more than `kMostMs` is waiting. In real time the DAC may
// fall up to 40 ms behind board time while the host keeps the feeding
// thread off its core, and then catches up at once: what is buffered
// covers that and a callback's chunk, so that a busy host is not heard.
constexpr uint32_t kPrimeMs = 55;
constexpr uint32_t kTargetMs = 65;
constexpr uint32_t kMostMs = 120;

uint64_t pairs_in(uint32_t rate, uint32_t ms) {
    return uint64_t(rate) * ms / 1000;
}

void fill(void* ctx, Uint8* stream, int len) {
    auto& s = *static_cast<sound_out*>(ctx);
    const uint64_t want = uint64_t(len) / 4;
    uint64_t taken = s.taken.load(std::memory_order_relaxed);
    const uint64_t written = s.written.load(std::memory_order_acquire);
    uint64_t have = 0;
    if (s.rate.load(std::memory_order_acquire) == s.device_rate) {
        // Pairs at another rate wait for the device that plays them.
        taken = std::max(taken, s.rate_from.load(std::memory_order_acquire));
        have = written - taken;
    }
    // Nothing came since the last callback: the DAC has gone quiet (a
    // pass's end, a pause, a dry spell), and what it played last is heard
    // now rather than after the silence.
    const bool quiet = written == s.seen_written;
    s.seen_written = written;
    uint64_t played = 0;
    if (s.priming && (have >= pairs_in(s.device_rate, kPrimeMs) || (quiet && have > 0)))
        s.priming = false;
    if (!s.priming) {
        if (have > pairs_in(s.device_rate, kMostMs)) {
            const uint64_t keep = pairs_in(s.device_rate, kTargetMs);
            taken += have - keep;
            have = keep;
            s.skipped.fetch_add(1, std::memory_order_relaxed);
        }
        played = std::min(want, have);
        for (uint64_t i = 0; i < played; ++i)
            memcpy(stream + i * 4, &s.ring[(taken + i) % sound_out::RING], 4);
        taken += played;
        if (played < want) {
            s.priming = true;
            s.starved.fetch_add(1, std::memory_order_relaxed);
        }
    }
    memset(stream + played * 4, 0, size_t(want - played) * 4);
    s.taken.store(taken, std::memory_order_release);
}

}  // namespace

void sound_push(sound_out& s, const sample_pair* pairs, size_t n, uint32_t rate) {
    uint64_t written = s.written.load(std::memory_order_relaxed);
    if (rate != s.rate.load(std::memory_order_relaxed)) {
        s.rate_from.store(written, std::memory_order_release);
        s.rate.store(rate, std::memory_order_release);
    }
    const uint64_t room = sound_out::RING - (written - s.taken.load(std::memory_order_acquire));
    n = size_t(std::min<uint64_t>(n, room));  // no device keeps up: the rest is not heard
    for (size_t i = 0; i < n; ++i) memcpy(&s.ring[(written + i) % sound_out::RING], &pairs[i], 4);
    s.written.store(written + n, std::memory_order_release);
}

bool sound_open(sound_out& s, uint32_t rate, std::string* why) {
    SDL_AudioSpec want{}, have{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    s.chunk = std::max<uint32_t>(64, rate * SOUND_CHUNK_MS / 1000);
    want.samples = Uint16(s.chunk);
    want.callback = fill;
    want.userdata = &s;
    s.device_rate = rate;
    s.priming = true;
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) {
        *why = std::string("cannot open a sound device: ") + SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

void sound_follow(sound_out& s) {
    const uint32_t rate = s.rate.load(std::memory_order_acquire);
    if (rate == 0 || rate == s.device_rate || s.device == 0) return;
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    std::string why;
    sound_open(s, rate, &why);
}

void sound_close(sound_out& s) {
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
}

}  // namespace sim
