// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/board_pause.h"

namespace sim {

bool pause_set(board_pause& p, bool paused, int64_t wall_now_ns, int64_t board_now_ns) {
    std::lock_guard lock(p.mu);
    if (paused == p.paused.load(std::memory_order_relaxed)) return false;
    if (paused) {
        p.began_ns.store(wall_now_ns, std::memory_order_relaxed);
        p.paused_at_ns.store(board_now_ns, std::memory_order_relaxed);
        p.count.fetch_add(1, std::memory_order_relaxed);
        p.paused.store(true, std::memory_order_release);
    } else {
        // The time paused is added before board time goes on, so that no
        // reader sees it jump.
        p.wall_ns.fetch_add(wall_now_ns - p.began_ns.load(std::memory_order_relaxed),
                            std::memory_order_release);
        p.paused.store(false, std::memory_order_release);
        p.cv.notify_all();
    }
    return true;
}

void pause_hold(board_pause& p) {
    if (!p.paused.load(std::memory_order_acquire)) return;
    std::unique_lock lock(p.mu);
    p.cv.wait(lock, [&] { return !p.paused.load(std::memory_order_acquire); });
}

}  // namespace sim
