// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/board/settings.h"

#include <algorithm>

#include "sim/board/settings_table.h"

namespace sim {

namespace {

std::string quoted(std::string_view s) {
    std::string q(1, '\'');
    q.append(s);
    q.push_back('\'');
    return q;
}

// Read from the same table that apply searches, so the list in the unknown-key message matches the
// keys it accepts.
std::string setting_keys() {
    std::string keys;
    for (const board_setting& row : board_setting_table()) {
        if (!keys.empty()) keys += ", ";
        keys += row.key;
    }
    return keys;
}

// One key=value item; returns an empty string or what is wrong with it.
std::string apply(std::string_view item, board_settings* s) {
    // The first '=' splits the item, so a value may itself contain '=': "out=a=b" gives key "out"
    // and value "a=b".
    const size_t eq = item.find('=');
    if (item.empty()) return "empty setting";
    if (eq == std::string_view::npos)
        return "setting " + quoted(item) + " has no value (key=value)";
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    for (const board_setting& row : board_setting_table()) {
        if (row.key != key) continue;
        std::string why;
        if (row.parse(row, value, *s, why)) return {};
        // A row's parser may give its own reason; if it leaves `why` empty, the message is built
        // from what the row expects.
        if (!why.empty()) return why;
        return "bad value " + quoted(value) + " for " + std::string(key) + " (" +
               setting_expects(row) + ")";
    }
    return "unknown setting " + quoted(key) + " (known: " + setting_keys() + ")";
}

}  // namespace

// A null list yields the defaults, but an empty one is refused as an empty setting. On an error
// the items before the bad one stay applied, so check `error` before using the settings.
parsed_settings parse_board_settings(const char* list) {
    parsed_settings p;
    if (list == nullptr) return p;
    for (std::string_view rest(list);;) {
        const size_t comma = rest.find(',');
        // Without a comma, substr takes all that is left. A trailing comma leaves an empty last
        // item, which apply refuses.
        const std::string_view item = rest.substr(0, comma);
        const size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        // A second value for a key would silently replace the first.
        const bool repeated = eq != std::string_view::npos &&
                              std::any_of(p.settings.given.begin(), p.settings.given.end(),
                                          [&](const auto& given) { return given.first == key; });
        const std::string why = repeated ? "setting " + quoted(key) +
                                               " is given twice (each key once; faults "
                                               "combine with '+')"
                                         : apply(item, &p.settings);
        if (!why.empty()) {
            p.error = "FLOAT_BOARD=virtual," + std::string(list) + ": " + why;
            return p;
        }
        // Recorded only once apply has accepted the item, so `eq` is a real position here; the
        // repeat check above searches this list.
        p.settings.given.emplace_back(key, item.substr(eq + 1));
        if (comma == std::string_view::npos) return p;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace sim
