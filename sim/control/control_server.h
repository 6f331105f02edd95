// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The control socket's server: a thread of its own that polls the socket
// and its clients, answers their requests through the board's faces and
// hands them the events they subscribed to. It never holds a lock of the
// board's while it reads or writes a socket, and no client can hold the
// board up: a client's queue is bounded, and what does not fit is an
// event dropped (the client's next event counts them) or, for replies the
// client does not read, the connection closed.

#include <cstddef>
#include <string>

#include "sim/view/board_controls.h"
#include "sim/view/board_face.h"

namespace sim {

// How many clients are served at once; one more is told so and closed.
inline constexpr size_t CONTROL_CLIENTS_MAX = 16;
// What a client may have waiting to be sent: past the first, events are
// dropped; past the second, a client that sends requests and reads none
// of the replies is closed.
inline constexpr size_t CONTROL_EVENT_QUEUE_BYTES = 1 << 20;
inline constexpr size_t CONTROL_QUEUE_BYTES = 4 << 20;

struct control_server;

// Listens at `path`. `face`, `controls` and `events` outlive it;
// `controls.reached` and `controls.server` and `events.tell` are filled in.
// Null, `error` set, when the socket cannot be made.
control_server* control_open(const std::string& path, const board_face& face,
                             board_controls& controls, control_events& events, std::string* error);
// Starts answering. A client may connect from the open on, but is served
// only once the board it controls is whole: a fault set before the
// blocks' reset would be undone by it.
void control_serve(control_server* s);
// Sends what the clients still have waiting (for a moment at most), closes
// them and removes the socket. Idempotent; never call it holding a lock
// of the board's.
void control_close(control_server* s);
void control_destroy(control_server* s);

}  // namespace sim
