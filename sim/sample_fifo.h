#pragma once
// Sample FIFO model: left/right pairs pushed by the program, taken by the
// codec's DAC one per sample period while the codec plays.
//
// Time is the caller's board time in nanoseconds. The DAC's takes are
// worked out lazily on every access, so a poll or a push costs the same
// however long the board was left alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hw/fifo_regs.h"

namespace sim {

// Beyond the words the program uses, the block reports its fill level and
// depth, which tests read.
inline constexpr unsigned FIFO_LEVEL = 2;
inline constexpr unsigned FIFO_DEPTH = 3;

using sample_pair = std::array<int16_t, 2>;

// Where the DAC's output goes. `rate` is the DAC rate the pairs were played at.
struct dac_sink {
    void (*play)(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate);
    // A dry spell between two pushes: `silent` sample periods passed with an
    // empty FIFO, from `start_ns` for `length_ns`.
    void (*underrun)(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent, uint32_t rate);
    void* ctx;
};

struct sample_fifo {
    uint32_t depth = 256;
    bool never_drains = false;  // fault: the DAC takes nothing
    std::vector<sample_pair> ring;
    size_t head = 0;
    size_t count = 0;
    uint16_t left = 0;  // latched until the right word pushes the pair

    // DAC
    bool dac_running = false;
    uint32_t rate = 48000;
    int64_t origin_ns = 0;  // tick k falls at origin + k * 1e9 / rate, k >= 1
    uint64_t ticks = 0;     // ticks gone by since origin
    int64_t next_tick_ns = 0;

    // Dry spells
    bool fed = false;  // a pair has been pushed at some time
    bool dry = false;
    int64_t dry_start_ns = 0;
    uint64_t dry_ticks = 0;

    uint64_t pushes = 0;
    uint64_t played = 0;
    uint64_t underruns = 0;
    uint64_t overruns = 0;
    uint64_t clears = 0;
};

void fifo_reset(sample_fifo& f, uint32_t depth, bool never_drains);
// Register access at board time `now`.
uint32_t fifo_read(sample_fifo& f, unsigned word, int64_t now, const dac_sink& sink);
// Returns true when the write emptied the FIFO (a clear).
bool fifo_write(sample_fifo& f, unsigned word, uint32_t value, int64_t now, const dac_sink& sink);

bool fifo_full(const sample_fifo& f);
// Board time at which the DAC takes its next pair; INT64_MAX when it never will.
int64_t fifo_next_take_ns(const sample_fifo& f);

// Lets the DAC take what it takes up to `now`.
void fifo_advance(sample_fifo& f, int64_t now, const dac_sink& sink);
// The codec starts, stops or changes rate at `now`.
void fifo_set_dac(sample_fifo& f, int64_t now, bool running, uint32_t rate, const dac_sink& sink);
// At the end of a run the DAC plays out what the FIFO still holds.
void fifo_play_out(sample_fifo& f, const dac_sink& sink);

}  // namespace sim
