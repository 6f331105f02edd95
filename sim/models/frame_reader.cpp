#include "sim/models/frame_reader.h"

namespace sim {

namespace {

unsigned group_of(int frame) {
    return frame == 0 ? FR_FRAME0 : FR_FRAME1;
}

// Control bit 0 is go; a rising edge arms the start-frame choice.
fr_write_effect write_control(frame_reader& fr, uint32_t value) {
    const bool was_running = frame_reader_running(fr);
    fr.regs[FR_CONTROL] = value;
    if (!was_running && frame_reader_running(fr)) fr.started_frame_chosen = false;
    return fr_write_effect::none;
}

fr_write_effect write_active_frame(frame_reader& fr, uint32_t value) {
    fr.regs[FR_ACTIVE_FRAME] = value;
    if (!fr.started_frame_chosen) {
        fr.started_frame_chosen = true;
        return fr_write_effect::start_frame;
    }
    return fr_write_effect::picture;
}

}  // namespace

void frame_reader_reset(frame_reader& fr) {
    fr.regs.fill(0);
    fr.started_frame_chosen = false;
}

uint32_t frame_reader_read(const frame_reader& fr, unsigned word) {
    return word < FR_REG_WORDS ? fr.regs[word] : 0;
}

fr_write_effect frame_reader_write(frame_reader& fr, unsigned word, uint32_t value) {
    switch (word) {
        case FR_CONTROL:
            return write_control(fr, value);
        case FR_ACTIVE_FRAME:
            return write_active_frame(fr, value);
        default:
            if (word < FR_REG_WORDS) fr.regs[word] = value;
            return fr_write_effect::none;
    }
}

bool frame_reader_running(const frame_reader& fr) {
    return (fr.regs[FR_CONTROL] & 1) != 0;
}

// Only bit 0 chooses: the reader holds settings for two frames.
int frame_reader_active(const frame_reader& fr) {
    return int(fr.regs[FR_ACTIVE_FRAME] & 1);
}

frame_view frame_reader_frame(const frame_reader& fr, int frame, std::span<const uint8_t> memory) {
    const unsigned g = group_of(frame);
    const uint64_t base = fr.regs[g + FR_BASE];
    const uint64_t width = fr.regs[g + FR_WIDTH];
    const uint64_t height = fr.regs[g + FR_HEIGHT];
    const uint64_t bytes = width * height * 4;
    if (width == 0 || height == 0 || width > 8192 || height > 8192) return {};
    if (base > memory.size() || bytes > memory.size() - base) return {};
    return {memory.data() + base, int(width), int(height)};
}

frame_view frame_reader_scan(const frame_reader& fr, std::span<const uint8_t> memory) {
    if (!frame_reader_running(fr)) return {};
    return frame_reader_frame(fr, frame_reader_active(fr), memory);
}

}  // namespace sim
