// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fields of events.csv and trace.csv, quoted as RFC 4180 asks: a field
// holding a comma, a double quote or a line break is put in double quotes,
// its quotes doubled; any other field is written as it is.

#include <string>
#include <string_view>

namespace sim {

inline bool csv_needs_quotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Appends `field` to `line`, quoted when it must be.
inline void csv_append(std::string& line, std::string_view field) {
    if (!csv_needs_quotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

inline std::string csv_field(std::string_view field) {
    std::string out;
    csv_append(out, field);
    return out;
}

}  // namespace sim
