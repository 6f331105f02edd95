// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The control socket's lines: JSON objects, one a line, in the shape of
// QEMU's QMP. A request {"execute": NAME, "arguments": {...}, "id": ANY}
// gets {"return": ..., "id": ...} or {"error": {"class", "desc"}, "id": ...};
// events are {"event": NAME, "time_ns": N, "data": {...}}.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim/control/control_table.h"

namespace sim {

// The error classes a reply can carry.
inline constexpr std::string_view ERROR_PARSE = "ParseError";
inline constexpr std::string_view ERROR_NO_COMMAND = "CommandNotFound";
inline constexpr std::string_view ERROR_ARGUMENT = "InvalidArgument";
inline constexpr std::string_view ERROR_GENERIC = "GenericError";

// The longest request line taken, without its newline.
inline constexpr size_t CONTROL_LINE_MAX = 64 * 1024;

struct control_request {
    nlohmann::json id;  // null when the request has none
    const control_command_row* command = nullptr;
    nlohmann::json arguments = nlohmann::json::object();
    // Set when the request is refused: the reply's class and text.
    std::string_view error_class;
    std::string error;
};

// One request line (without its newline), checked against the table.
control_request control_parse(std::string_view line);

std::string control_greeting(std::string_view version, std::string_view pace);
std::string control_return(const nlohmann::json& value, const nlohmann::json& id);
std::string control_error(std::string_view error_class, std::string_view desc,
                          const nlohmann::json& id);
// `dropped`: events this client missed before this one, its queue full.
std::string control_event(const board_event& e, uint64_t dropped);

}  // namespace sim
