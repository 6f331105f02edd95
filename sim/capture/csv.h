// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fields of events.csv and trace.csv, quoted as RFC 4180 asks: a field
// holding a comma, a double quote or a line break is put in double quotes,
// its quotes doubled; any other field is written as it is.

#include <span>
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

// The header line of a file with these columns, without its line break.
inline std::string csv_header(std::span<const std::string_view> columns) {
    std::string line;
    for (std::string_view c : columns) {
        if (!line.empty()) line += ',';
        csv_append(line, c);
    }
    return line;
}

}  // namespace sim
