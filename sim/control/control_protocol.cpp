// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/control/control_protocol.h"

#include <cstdio>

namespace sim {

namespace {

using nlohmann::json;

// Bytes that are not UTF-8 (a client's binary junk quoted in an error)
// become U+FFFD rather than an exception.
std::string line_of(const json& j) {
    // An indent of -1 writes no line breaks, and a newline inside a string comes out escaped, so
    // the '\n' added here is the only one and a client can split the stream on it.
    return j.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

const char* type_name(arg_type t) {
    switch (t) {
        case arg_type::integer:
            return "a non-negative integer";
        case arg_type::string:
            return "a string";
        case arg_type::names:
            return "an array of event names";
    }
    return "";
}

// Empty, or what is wrong with argument `a`'s value `v`.
std::string check_arg(const control_arg& a, const json& v) {
    const std::string bad = "argument '" + std::string(a.name) + "' must be " + type_name(a.type);
    switch (a.type) {
        case arg_type::integer:
            // The parser stores 5 as unsigned, which the first test takes. -1 is stored signed and
            // fails the >= 0 test; -0 is stored signed too, but equals 0 and passes. 5.0 is a
            // float, so neither test takes it.
            return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0) ? ""
                                                                                              : bad;
        case arg_type::string:
            return v.is_string() && !v.get_ref<const std::string&>().empty() ? "" : bad;
        case arg_type::names:
            // An empty array passes: subscribing to [] adds no bits and is answered with the
            // client's present list.
            if (!v.is_array()) return bad;
            for (const json& n : v) {
                if (!n.is_string()) return bad;
                // bits_of later reads the row found for a name without testing for null, so no
                // unknown name may get past here.
                if (!control_event_find(n.get_ref<const std::string&>())) {
                    std::string known;
                    for (const control_event_row& row : control_event_table())
                        known += (known.empty() ? "" : ", ") + std::string(row.name);
                    return "unknown event '" + n.get<std::string>() + "' (" + known + ")";
                }
            }
            return "";
    }
    return bad;
}

// Gives the text for the first thing wrong, or an empty string. Declared arguments are looked at
// first, then undeclared keys, then the one_of count, so a bad value is reported before an unknown
// key in the same request.
std::string check_arguments(const control_command_row& row, const json& args) {
    size_t given = 0, takes = 0;
    for (const control_arg& a : row.args) {
        // An entry with an empty name is no argument; without the skip it would be reported as
        // missing.
        if (a.name.empty()) continue;
        takes++;
        const auto it = args.find(a.name);
        if (it == args.end()) {
            if (!row.one_of) return "missing argument '" + std::string(a.name) + "'";
            continue;
        }
        given++;
        if (std::string why = check_arg(a, *it); !why.empty()) return why;
    }
    for (const auto& [key, value] : args.items()) {
        bool known = false;
        for (const control_arg& a : row.args) known |= !a.name.empty() && a.name == key;
        if (!known)
            return std::string(row.name) + " takes no argument '" + key + "'" +
                   (takes ? " (" + std::string(row.usage) + ")" : "");
    }
    // With one_of, absent arguments were let pass above, so the count decides: none given (0) and
    // two given (2) are both refused with the usage text.
    if (row.one_of && given != 1) return std::string(row.name) + " takes " + std::string(row.usage);
    return "";
}

}  // namespace

// Fills the request step by step and stops at the first refusal. An empty error_class is what
// tells take_lines that the command may run; `command` then points to a table row and the
// arguments have passed check_arguments, which execute relies on.
control_request control_parse(std::string_view line) {
    control_request r;
    const json j = json::parse(line, nullptr, false);
    auto refuse = [&](std::string_view cls, std::string why) {
        r.error_class = cls;
        r.error = std::move(why);
        return r;
    };
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    if (j.is_discarded()) return refuse(ERROR_PARSE, "not a JSON object");
    if (!j.is_object()) return refuse(ERROR_PARSE, "a request is a JSON object");
    // Taken before the remaining checks so that their refusals still carry the client's id. The
    // two refusals above leave it null, and control_error then omits it.
    if (const auto id = j.find("id"); id != j.end()) r.id = *id;
    for (const auto& [key, value] : j.items())
        if (key != "execute" && key != "arguments" && key != "id")
            return refuse(ERROR_PARSE, "unknown member '" + key + "' (execute, arguments, id)");
    const auto ex = j.find("execute");
    if (ex == j.end() || !ex->is_string())
        return refuse(ERROR_PARSE, "\"execute\" must name a command");
    r.command = control_command_find(ex->get_ref<const std::string&>());
    if (!r.command) {
        std::string known;
        for (const control_command_row& row : control_command_table())
            known += (known.empty() ? "" : ", ") + std::string(row.name);
        return refuse(ERROR_NO_COMMAND,
                      "unknown command '" + ex->get<std::string>() + "' (" + known + ")");
    }
    if (const auto args = j.find("arguments"); args != j.end()) {
        if (!args->is_object()) return refuse(ERROR_ARGUMENT, "\"arguments\" must be an object");
        // Without this member the default empty object stays, so check_arguments needs no case of
        // its own for it.
        r.arguments = *args;
    }
    if (std::string why = check_arguments(*r.command, r.arguments); !why.empty())
        return refuse(ERROR_ARGUMENT, std::move(why));
    return r;
}

std::string control_greeting(std::string_view version, std::string_view pace) {
    json commands = json::array(), events = json::array();
    for (const control_command_row& row : control_command_table()) commands.push_back(row.name);
    for (const control_event_row& row : control_event_table()) events.push_back(row.name);
    // A braced list whose items are all pairs starting with a string becomes a JSON object; one
    // item of another shape would turn the whole list into an array.
    return line_of({{"board",
                     {{"version", version},
                      {"pace", pace},
                      {"commands", std::move(commands)},
                      {"events", std::move(events)}}}});
}

std::string control_return(const json& value, const json& id) {
    json j{{"return", value}};
    if (!id.is_null()) j["id"] = id;
    return line_of(j);
}

std::string control_error(std::string_view error_class, std::string_view desc, const json& id) {
    json j{{"error", {{"class", error_class}, {"desc", desc}}}};
    if (!id.is_null()) j["id"] = id;
    return line_of(j);
}

std::string control_event(const board_event& e, uint64_t dropped) {
    json data = json::object();
    switch (e.kind) {
        case board_event_kind::frame_select: {
            char sum[24];
            // Sent as text of fixed width: JSON readers that hold numbers as doubles lose digits
            // above 2^53. 255 becomes 0x00000000000000FF, 18 characters plus the terminator in the
            // 24-byte buffer.
            snprintf(sum, sizeof sum, "0x%016llX", static_cast<unsigned long long>(e.checksum));
            data = {{"start", e.start}, {"picture", e.picture},
                    {"frame", e.frame}, {"checksum", sum},
                    {"x", e.x},         {"y", e.y}};
            break;
        }
        case board_event_kind::underrun:
        case board_event_kind::pass_gap:
            data = {{"length_ns", e.length_ns}};
            break;
        case board_event_kind::overrun:
        case board_event_kind::fifo_clear:
            break;
        case board_event_kind::codec_write:
            data = {{"reg", e.reg}, {"value", e.value}};
            break;
        case board_event_kind::guest_error:
            data = {{"reg", e.reg}, {"value", e.value}, {"detail", e.detail}};
            break;
        case board_event_kind::bus_error:
            data = {{"value", e.value}, {"detail", e.detail}};
            break;
        case board_event_kind::capture_failure:
            data = {{"file", e.file}, {"detail", e.detail}};
            break;
        case board_event_kind::snapshot:
            data = {{"picture", e.picture}, {"file", e.file}};
            break;
        case board_event_kind::codec_warning:
        case board_event_kind::codec_nack:
        case board_event_kind::dac_rate:
        case board_event_kind::memdev_refusal:
            break;  // the captures' only: no client subscribes to them
    }
    json j{
        {"event", control_event_of(e.kind).name}, {"time_ns", e.t_ns}, {"data", std::move(data)}};
    // Left out when 0, so its presence alone tells a client that events were lost before this one.
    if (dropped) j["dropped"] = dropped;
    return line_of(j);
}

}  // namespace sim
