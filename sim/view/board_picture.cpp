// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/board_picture.h"

namespace sim {

void read_board_picture(const board_face& face, board_picture& out) {
    face.read_picture(face.ctx, out);
}

void read_whole_board_picture(const board_face& face, board_picture& out) {
    face.read_whole_picture(face.ctx, out);
}

bool same_registers(const board_picture& a, const board_picture& b) {
    // The picture count tells apart two selects that leave equal registers; pixels are not
    // compared.
    return a.pictures == b.pictures && a.mix.regs == b.mix.regs && a.fr.regs == b.fr.regs;
}

rgb_image compose_board_picture(const board_face& face, const board_picture& p) {
    rgb_image img;
    // layer2() gives null data for halved pixels, so `p` needs the frame at its own size, as
    // read_whole_board_picture takes it.
    face.compose(p.mix, p.layer2(), img);
    return img;
}

}  // namespace sim
