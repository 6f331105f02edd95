// SPDX-License-Identifier: GPL-2.0-or-later
// Window motion from the initial state: the worked path, the collision rule
// and the period of the path.

#include <gtest/gtest.h>

#include "app/main.h"
#include "tests/support/recording_bus.h"

namespace {

// A checkpoint on the path. The rows have to rise in `call`, because the test only steps forward
// to reach each one.
struct step {
    int call;
    int x, y;
    bool right, down;
};

// Position and directions after the given call, counted from the first.
constexpr step worked_path[] = {
    {1, 5, 5, true, true},       {2, 10, 10, true, true},     {58, 290, 290, true, true},
    {59, 295, 294, true, false}, {60, 300, 289, true, false}, {117, 585, 4, true, false},
    {118, 590, 0, true, true},   {119, 595, 5, true, true},   {128, 640, 50, true, true},
    {129, 635, 55, false, true}, {130, 630, 60, false, true}, {256, 0, 100, false, true},
    {257, 0, 105, true, true},   {258, 5, 110, true, true},
};

}  // namespace

TEST(Motion, WorkedPathCollisionsAndPeriod) {
    recording_bus bus;
    // MPEG_Move stores through this pointer, so it is set before the first step.
    h2p_vip_mix_addr = bus.block_at(0xFF200000);

    // The call numbers count from the starting state, so the test ends here if the window was
    // already moved in this process.
    motion_state s = MPEG_MoveState();
    ASSERT_EQ(s.x, 0);
    ASSERT_EQ(s.y, 0);
    ASSERT_TRUE(s.right && s.down);

    int calls = 0;
    // Example: at call 58 y is 290; the next step would make it 295, so it is held at 294 and
    // turned. From there 58 steps of 5 lead to 4 at call 117, and the one after stops at 0.
    for (const step& want : worked_path) {
        while (calls < want.call) {
            const size_t before = bus.log.size();
            MPEG_Move();
            ++calls;
            s = MPEG_MoveState();
            // Each step is exactly one layer-2 move to the new position.
            ASSERT_EQ(bus.since(before),
                      (std::vector<bus_access>{W(0xFF200000, 0), W(0xFF200014, uint32_t(s.x)),
                                               W(0xFF200018, uint32_t(s.y)), W(0xFF200000, 1)}));
            ASSERT_TRUE(s.x >= 0 && s.x <= 640 && s.y >= 0 && s.y <= 294) << "call " << calls;
        }
        EXPECT_EQ(s.x, want.x) << "call " << want.call;
        EXPECT_EQ(s.y, want.y) << "call " << want.call;
        EXPECT_EQ(s.right, want.right) << "call " << want.call;
        EXPECT_EQ(s.down, want.down) << "call " << want.call;
    }

    // The path first returns to its starting state after 30326 calls.
    bus.log.clear();
    bus.log.shrink_to_fit();
    int first_return = 0;
    // `calls` runs on from 258, so the result counts from the start of the path. The bound of two
    // periods ends the loop if the path never returns, which leaves first_return at 0.
    while (calls < 30326 * 2) {
        MPEG_Move();
        ++calls;
        // Four stores a step would otherwise pile up to about 120,000 entries.
        bus.log.clear();
        s = MPEG_MoveState();
        // The directions belong to the state: x is 0 at call 256 moving left and again at 257
        // moving right.
        if (s.x == 0 && s.y == 0 && s.right && s.down) {
            first_return = calls;
            break;
        }
    }
    EXPECT_EQ(first_return, 30326);

    // And it repeats: the next steps are those of the worked path again.
    MPEG_Move();
    s = MPEG_MoveState();
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 5);
}

TEST(Motion, StepRuleCases) {
    // Two kinds of turn: a collision turns first and moves in the same call, as 640 to 635, while
    // an edge holds the position at the limit and turns it for the next step, as 294 to 294.
    struct {
        const char* what;
        motion_state before, after;
    } cases[] = {
        {"equal distances invert both", {1080, 95, true, true}, {1075, 90, false, false}},
        {"abs_x < abs_y inverts Y only", {1100, 95, true, true}, {1105, 90, true, false}},
        {"abs_x > abs_y inverts X only", {700, 95, true, true}, {695, 100, false, true}},
        {"abs_x 640 touches: collision", {640, 50, true, true}, {635, 55, false, true}},
        {"abs_x 645: no collision", {635, 50, true, true}, {640, 55, true, true}},
        {"289 + 5 + 480 = 774 does not turn", {100, 289, true, true}, {105, 294, true, true}},
        {"at 294 moving down: clamp and turn", {105, 294, true, true}, {110, 294, true, false}},
        {"290 is clamped to 294 at once", {290, 290, true, true}, {295, 294, true, false}},
        {"5 - 5 = 0 keeps moving left", {5, 95, false, true}, {0, 100, false, true}},
        {"at 0 moving left turns right", {0, 100, false, true}, {0, 105, true, true}},
        {"4 - 5 < 0 turns down", {585, 4, true, false}, {590, 0, true, true}},
        {"right limit clamps to 1279 (inside the rectangle)",
         {1277, 0, true, true},
         {1279, 0, false, true}},
    };
    for (const auto& c : cases) {
        motion_state s = c.before;
        motion_step(&s);
        EXPECT_EQ(s.x, c.after.x) << c.what;
        EXPECT_EQ(s.y, c.after.y) << c.what;
        EXPECT_EQ(s.right, c.after.right) << c.what;
        EXPECT_EQ(s.down, c.after.down) << c.what;
    }
}
