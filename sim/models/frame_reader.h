// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Frame reader model: settings for two frames in main-bridge memory and the
// choice of the one that is scanned out. A write to the active-frame word
// selects a frame (frame_selected); the other words are plain settings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hw/frame_reader_regs.h"
#include "sim/models/block_ops.h"
#include "sim/models/clock.h"
#include "sim/models/reg_map.h"

namespace sim {

inline constexpr auto FR_ACCESS = reg_map_of<FR_REG_WORDS>(FR_WORD_ROWS);
inline constexpr reg_block FR_REGS = {"frame_reader", FR_ACCESS};

// Stopped, frame 0 active, both frames empty.
inline constexpr std::array<uint32_t, FR_REG_WORDS> FR_RESET_VALUES{};

struct frame_reader {
    std::array<uint32_t, FR_REG_WORDS> regs = FR_RESET_VALUES;
    // A select right after the reader was started only picks the frame it
    // starts on; later selects show pictures.
    bool started_frame_chosen = false;
};

void frame_reader_reset(frame_reader& fr);
uint32_t frame_reader_read(const frame_reader& fr, unsigned word, const model_effects& fx);
// `now` is the board time a select is shown at.
void frame_reader_write(frame_reader& fr, unsigned word, uint32_t value, int64_t now,
                        const model_effects& fx);

// On the bus.
inline constexpr block_ops<frame_reader> FRAME_READER_OPS = {
    [](frame_reader& fr, unsigned word, int64_t, const model_effects& fx) {
        return block_answer{frame_reader_read(fr, word, fx)};
    },
    frame_reader_write,
};
// The board time a write is made at, worked out before the block's lock is
// taken: a frame select holds the video thread to the picture rate, so that
// a thread held at the stop time holds no lock; any other write is made at
// the thread's time.
int64_t frame_reader_write_time(board_clock& c, thread_clock& t, unsigned word);

bool frame_reader_running(const frame_reader& fr);
int frame_reader_active(const frame_reader& fr);  // 0 or 1

struct frame_view {
    const uint8_t* pixels = nullptr;  // BGR0, rows without gaps; null when nothing is scanned
    int width = 0;
    int height = 0;
    size_t bytes() const { return size_t(width) * size_t(height) * 4; }
};

// The active frame as the reader fetches it from `memory` (the main-bridge
// window). Empty when the reader is stopped or the frame lies outside memory.
frame_view frame_reader_scan(const frame_reader& fr, std::span<const uint8_t> memory);
// Same for frame 0 or 1 whatever is active.
frame_view frame_reader_frame(const frame_reader& fr, int frame, std::span<const uint8_t> memory);

}  // namespace sim
