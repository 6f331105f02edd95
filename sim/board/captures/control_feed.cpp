// SPDX-License-Identifier: GPL-2.0-or-later
// The control socket's subscribers as a capture: the events some client
// listens for, queued for the server (board_controls.h); one load for an
// event nobody wants.

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

extern const capture_unit control_feed_capture = {
    .name = "control", .event = [](virtual_board& b, const board_event& e) {
        if (control_wants(b.control_ev, e.kind)) [[unlikely]]
            b.control_ev.tell(b.control_ev.ctx, e);
    }};

}  // namespace sim
