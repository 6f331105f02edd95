// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/summary.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "sim/capture/capture_file.h"

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// The library writes every name and value; the layout stays the one the
// file has always had (one member a line, arrays on one line, board time
// to the microsecond), which people and scripts read line by line.
// Text that is not UTF-8 is written with replacement characters rather
// than refused.
std::string dumped(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string value_text(const json& v) {
    if (v.is_number_float()) {
        char text[48];
        snprintf(text, sizeof text, "%.6f", v.get<double>());
        return text;
    }
    if (!v.is_array()) return dumped(v);
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + dumped(v[i]);
    return out + "]";
}

json summary_json(const run_summary& s) {
    json j;
    j["pictures_shown"] = s.pictures_shown;
    j["sample_pairs"] = s.sample_pairs;
    j["underruns"] = s.underruns;
    j["overruns"] = s.overruns;
    j["bus_errors"] = s.bus_errors;
    j["guest_errors"] = s.guest_errors;
    j["board_seconds"] = std::isfinite(s.board_seconds) ? s.board_seconds : 0.0;
    j["codec_registers"] = s.codec_registers;
    j["dac_rate"] = s.dac_rate;
    j["end"] = s.end;
    if (!s.signal.empty()) j["signal"] = s.signal;
    j["exit_status"] = s.exit_status;
    j["pace"] = s.pace;
    j["wav_files"] = s.wav_files;
    j["snapshots"] = s.snapshots;
    json errors = json::array();
    for (const auto& e : s.capture_errors)
        errors.push_back({{"file", e.file}, {"error", e.reason}});
    j["capture_errors"] = errors;
    return j;
}

}  // namespace

std::string summary_text(const run_summary& s) {
    const json j = summary_json(s);
    std::string out = "{\n";
    size_t i = 0;
    for (const auto& [key, value] : j.items()) {
        out += "  " + dumped(json(key)) + ": " + value_text(value);
        out += ++i < j.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

bool summary_write(const std::string& path, const run_summary& s) {
    const std::string text = summary_text(s);
    file_ptr f(fopen(path.c_str(), "w"));
    if (!f) return false;
    const bool ok =
        fwrite(text.data(), 1, text.size(), f.get()) == text.size() && file_close_checked(f);
    const int err = errno;
    f.reset();
    // Half a summary would mislead: none at all says the run did not end well.
    if (!ok) remove(path.c_str());
    errno = err;
    return ok;
}

}  // namespace sim
