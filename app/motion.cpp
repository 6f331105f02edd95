// SPDX-License-Identifier: GPL-2.0-or-later
// Window motion: the video window glides in steps of 5 pixels and bounces off
// the limits of its area and off a fixed 640x480 rectangle.

#include <cstdlib>

#include "app/main.h"

namespace {
// Process-wide, never reset: the motion goes on across passes of the video.
motion_state motion = {0, 0, true, true};
}  // namespace

motion_state MPEG_MoveState() {
    return motion;
}

void motion_step(motion_state* s) {
    const int nDelta = 5;
    const int fr1_x = 1280;  // the fixed rectangle's top-left corner
    const int fr1_y = 295;
    int& fr0_x = s->x;
    int& fr0_y = s->y;
    bool& bX_Add = s->right;
    bool& bY_Add = s->down;

    const int abs_x = abs(fr1_x - fr0_x);
    const int abs_y = abs(fr1_y - fr0_y);
    if (abs_x <= 640 && abs_y <= 480) {
        if (abs_x == abs_y) {
            bX_Add = !bX_Add;
            bY_Add = !bY_Add;
        } else if (abs_x < abs_y) {
            bY_Add = !bY_Add;
        } else {
            bX_Add = !bX_Add;
        }
    }

    if (bX_Add) {
        if (fr0_x + nDelta > 1279) {
            fr0_x = 1279;
            bX_Add = false;
        } else {
            fr0_x += nDelta;
        }
    } else {
        if (fr0_x - nDelta < 0) {
            fr0_x = 0;
            bX_Add = true;
        } else {
            fr0_x -= nDelta;
        }
    }

    if (bY_Add) {
        if (fr0_y + nDelta + 480 > 774) {
            fr0_y = 294;
            bY_Add = false;
        } else {
            fr0_y += nDelta;
        }
    } else {
        if (fr0_y - nDelta < 0) {
            fr0_y = 0;
            bY_Add = true;
        } else {
            fr0_y -= nDelta;
        }
    }
}

void MPEG_Move() {
    const int nlayer = 2;
    motion_step(&motion);
    VIP_MIX_Move(nlayer, motion.x, motion.y);
}
