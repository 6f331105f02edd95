// SPDX-License-Identifier: GPL-2.0-or-later
// One sample pair through the seam as the players push it: the FIFO status
// read and the left and right stores, on the virtual board with fast pacing
// (the FIFO model, its DAC draining into the WAV capture, the board clock),
// beside the same accessors on a bus that does nothing (with one poll a pair,
// and with two as on the board) and on plain memory.
// Google Benchmark; one iteration is one pair.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/main.h"
#include "audio/audio_control.h"
#include "bench/audio_board.h"
#include "hw/bus.h"

namespace {

const hw_bus_ops* board_bus = nullptr;

uint32_t bare_read(void*, uint32_t) {
    return 0;
}
void bare_write(void*, uint32_t, uint32_t) {}
void bare_stray(void*, const volatile void*, bool, uint32_t) {}
const hw_bus_ops kBareBus{bare_read, bare_write, bare_stray, nullptr};

// On the virtual board the FIFO is full at nearly every pair's first poll,
// as on the board: this bus says so at every other status read, so that a
// pair costs the same four accesses there.
uint32_t full_first_read(void*, uint32_t) {
    static uint32_t full = 0;
    full ^= 1;
    return full;
}
const hw_bus_ops kFullFirstBus{full_first_read, bare_write, bare_stray, nullptr};

void push_pairs(benchmark::State& state) {
    int16_t s = 0;
    for (auto _ : state) {
        // A full FIFO makes the board's clock jump to the next take, so the
        // next poll finds room, as the players' retry loop does.
        while (!AUDIO_DacFifoNotFull()) {
        }
        AUDIO_DacFifoSetData(s, -s);
        ++s;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PairVirtualBoard(benchmark::State& state) {
    hw_install_bus(board_bus);
    push_pairs(state);
}

void BM_PairBareBus(benchmark::State& state) {
    hw_install_bus(&kBareBus);
    push_pairs(state);
    hw_install_bus(board_bus);
}

void BM_PairBareBusFullFirst(benchmark::State& state) {
    hw_install_bus(&kFullFirstBus);
    push_pairs(state);
    hw_install_bus(board_bus);
}

uint32_t plain_block[16];
void BM_PairPlainMemory(benchmark::State& state) {
    hw_install_bus(nullptr);
    volatile uint32_t* const saved = audio_addr;
    audio_addr = plain_block;
    push_pairs(state);
    audio_addr = saved;
    hw_install_bus(board_bus);
}

// Each pair played lands in the run's WAV: the counts stay bounded so that
// the capture does too (4 bytes a pair).
BENCHMARK(BM_PairVirtualBoard)->Iterations(2'000'000);
BENCHMARK(BM_PairBareBus)->Iterations(20'000'000);
BENCHMARK(BM_PairBareBusFullFirst)->Iterations(20'000'000);
BENCHMARK(BM_PairPlainMemory)->Iterations(20'000'000);

}  // namespace

int main(int argc, char** argv) {
    const audio_board board("snap=0");
    if (!board.ready) audio_board_end(board, 1);
    board_bus = hw_bus;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    audio_board_end(board, 0);
}
