// SPDX-License-Identifier: GPL-2.0-or-later
// The bounded wait for room in the sample FIFO.

#include "audio/fifo_wait.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "hw/clock.h"
#include "hw/codec_regs.h"

namespace {

// The slowest rate the codec has: the longest period, so a rate that is not
// known never makes the wait shorter than the DAC needs.
constexpr uint32_t kSlowestHz = std::ranges::min(CODEC_RATES, {}, &codec_rate::dac_hz).dac_hz;

int64_t bound_for(uint32_t hz) {
    return int64_t(kFifoStuckPeriods) * 1000000000 / hz;
}

int64_t bound_ns = bound_for(kSlowestHz);

}  // namespace

void fifo_wait_rate(int SampleRate) {
    bound_ns = bound_for(SampleRate >= 0 ? codec_rate_of(SampleRate).dac_hz : kSlowestHz);
}

void wait_fifo_room_full(int min_polls) {
    const int64_t start = hw_now_ns();
    int polls = 1;  // the caller's, which found the FIFO full
    for (;;) {
        // The time is read before the poll: a wait interrupted between the
        // two (the thread descheduled) sees the FIFO as it is afterwards, so
        // it cannot report a FIFO that drained meanwhile. Before the wait has
        // made its polls the time cannot end it, and is not read.
        const bool may_end = polls >= min_polls;
        const int64_t now = may_end ? hw_now_ns() : start;
        if (AUDIO_DacFifoNotFull()) return;
        ++polls;
        if (may_end && now - start >= bound_ns) break;
    }
    puts("audio chip error...");
}
