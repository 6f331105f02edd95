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
#include "sim/models/reg_map.h"

namespace sim {

// Words 1 and 2 and the fourth word of each frame group hold nothing here.
inline constexpr std::array<reg_word, FR_REG_WORDS> FR_ACCESS = [] {
    constexpr reg_access rw = reg_access::read_write;
    std::array<reg_word, FR_REG_WORDS> a{};
    a[FR_CONTROL] = {rw, "control"};
    a[FR_ACTIVE_FRAME] = {rw, "active_frame"};
    constexpr std::string_view kGroup[2][7] = {
        {"frame0_base", "frame0_words", "frame0_cycles", "frame0_unused", "frame0_width",
         "frame0_height", "frame0_interlace"},
        {"frame1_base", "frame1_words", "frame1_cycles", "frame1_unused", "frame1_width",
         "frame1_height", "frame1_interlace"}};
    for (int f = 0; f < 2; ++f) {
        const unsigned group = f == 0 ? FR_FRAME0 : FR_FRAME1;
        for (unsigned w = 0; w < 7; ++w) a[group + w] = {reg_access::none, kGroup[f][w]};
        for (unsigned w : {FR_BASE, FR_WORDS, FR_CYCLES, FR_WIDTH, FR_HEIGHT, FR_INTERLACE})
            a[group + w].access = rw;
    }
    return a;
}();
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
