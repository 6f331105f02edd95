// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the control socket's queries read of the board, as their replies
// hold it.

#include <string>

#include <nlohmann/json.hpp>

#include "sim/view/board_controls.h"
#include "sim/view/board_face.h"

namespace sim {

nlohmann::json control_status(const board_face& face, const board_controls& controls);
nlohmann::json control_settings(const board_controls& controls);

// A PNG of the mixer output now at `path`: what the reply returns, or
// null and `error` set. `shot` is filled in for the snapshot event.
nlohmann::json control_snapshot(const board_face& face, const std::string& path, board_event* shot,
                                std::string* error);

}  // namespace sim
