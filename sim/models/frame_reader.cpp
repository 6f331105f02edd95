// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/frame_reader.h"

namespace sim {

namespace {

// Any number other than 0 selects the second group, so no argument reaches beyond the two groups.
unsigned group_of(int frame) {
    return frame == 0 ? FR_FRAME0 : FR_FRAME1;
}

// Control bit 0 is go; a rising edge arms the start-frame choice.
void write_control(frame_reader& fr, uint32_t value) {
    // The old state has to be taken before the store. Writing go again while the reader runs is no
    // edge and leaves the choice as it was.
    const bool was_running = frame_reader_running(fr);
    fr.regs[FR_CONTROL] = value;
    if (!was_running && frame_reader_running(fr)) fr.started_frame_chosen = false;
}

void write_active_frame(frame_reader& fr, uint32_t value, int64_t now, const model_effects& fx) {
    fr.regs[FR_ACTIVE_FRAME] = value;
    // Read before it is set: the first select after go reports true and the next one false. A
    // select made while stopped also uses up the flag, but the next go arms it again.
    const bool start_frame = !fr.started_frame_chosen;
    fr.started_frame_chosen = true;
    fx.frame_selected(fx.ctx, start_frame, now);
}

}  // namespace

void frame_reader_reset(frame_reader& fr) {
    fr.regs = FR_RESET_VALUES;
    fr.started_frame_chosen = false;
}

uint32_t frame_reader_read(const frame_reader& fr, unsigned word, const model_effects& fx) {
    // A refused word returns before `regs` is indexed, and reads as 0.
    if (!access_ok(fx, FR_REGS, word, false)) return 0;
    return fr.regs[word];
}

void frame_reader_write(frame_reader& fr, unsigned word, uint32_t value, int64_t now,
                        const model_effects& fx) {
    if (!access_ok(fx, FR_REGS, word, true, value)) return;
    switch (word) {
        case FR_CONTROL:
            write_control(fr, value);
            return;
        case FR_ACTIVE_FRAME:
            write_active_frame(fr, value, now, fx);
            return;
        default:
            fr.regs[word] = value;
            return;
    }
}

bool frame_reader_running(const frame_reader& fr) {
    return (fr.regs[FR_CONTROL] & 1) != 0;
}

// Only bit 0 chooses: the reader holds settings for two frames.
int frame_reader_active(const frame_reader& fr) {
    return int(fr.regs[FR_ACTIVE_FRAME] & 1);
}

// The result is meant as `now` for frame_reader_write. clock_picture can block, and it is reached
// only for the active-frame word.
int64_t frame_reader_write_time(board_clock& c, thread_clock& t, unsigned word) {
    return word == FR_ACTIVE_FRAME ? clock_picture(c, t) : clock_now(c, t);
}

frame_view frame_reader_frame(const frame_reader& fr, int frame, std::span<const uint8_t> memory) {
    const unsigned g = group_of(frame);
    // The registers are widened to 64 bits before multiplying. A product that still wraps is never
    // used, since the limit of 8192 a side rejects it first and keeps `bytes` to 268435456 at
    // most.
    const uint64_t base = fr.regs[g + FR_BASE];
    const uint64_t width = fr.regs[g + FR_WIDTH];
    const uint64_t height = fr.regs[g + FR_HEIGHT];
    const uint64_t bytes = width * height * 4;
    if (width == 0 || height == 0 || width > 8192 || height > 8192) return {};
    // Base is compared first so that the subtraction cannot wrap. With 1000 bytes of memory and
    // base 900, a 5 by 5 frame (100 bytes) fits and a 13 by 2 frame (104 bytes) does not.
    if (base > memory.size() || bytes > memory.size() - base) return {};
    return {memory.data() + base, int(width), int(height)};
}

frame_view frame_reader_scan(const frame_reader& fr, std::span<const uint8_t> memory) {
    if (!frame_reader_running(fr)) return {};
    return frame_reader_frame(fr, frame_reader_active(fr), memory);
}

}  // namespace sim
