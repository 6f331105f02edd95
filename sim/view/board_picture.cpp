// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/board_picture.h"

#include <cstring>
#include <mutex>

#include "sim/board/virtual_board.h"
#include "sim/capture/mixer_rows.h"

namespace sim {

void read_board_picture(virtual_board& b, board_picture& out) {
    read_board_registers(b, out);
    read_board_pixels(b, out);
}

void read_board_registers(virtual_board& b, board_picture& out) {
    std::lock_guard lock(b.video.mu);
    out.mix = b.video.mix;
    out.fr = b.video.fr;
    out.pictures = b.video.pictures;
}

void read_board_pixels(virtual_board& b, board_picture& out) {
    std::lock_guard lock(b.memdev_mu);
    const frame_view v = frame_reader_scan(out.fr, memdev_axi_memory(b.memdev));
    out.width = v.pixels ? v.width : 0;
    out.height = v.pixels ? v.height : 0;
    if (!v.pixels) return;
    out.pixels.resize(v.bytes());
    memcpy(out.pixels.data(), v.pixels, v.bytes());
}

bool same_registers(const board_picture& a, const board_picture& b) {
    return a.pictures == b.pictures && a.mix.regs == b.mix.regs && a.fr.regs == b.fr.regs;
}

rgb_image compose_board_picture(const board_picture& p) {
    rgb_image img;
    mixer_compose(p.mix, p.layer2(), img);
    return img;
}

}  // namespace sim
