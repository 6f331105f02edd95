// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The names of what a run writes in its capture folder, for the writers,
// the folder's clearing and the tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sim {

// The DAC stream; a new rate, or a file as long as a WAV header can say,
// begins the next file (audio_file_name).
inline constexpr const char* AUDIO_FILE = "audio.wav";
// Snapshots: snapshot_name for the cadence, key_snapshot_name for the
// window's key.
inline constexpr const char* SNAP_DIR = "snap";
inline constexpr const char* CONTACT_FILE = "contact.png";
inline constexpr const char* EVENTS_FILE = "events.csv";
inline constexpr const char* SUMMARY_FILE = "summary.json";
// With frames=1 and trace=1.
inline constexpr const char* FRAMES_FILE = "shown.bgr0";
inline constexpr const char* TRACE_FILE = "trace.csv";

// The `index`th file of the DAC stream, from 1: audio.wav, audio-2.wav, ...
inline std::string audio_file_name(int index) {
    return index == 1 ? AUDIO_FILE : "audio-" + std::to_string(index) + ".wav";
}

// snap/000025.png for the 25th shown picture.
inline std::string snapshot_name(uint64_t picture) {
    char name[40];
    snprintf(name, sizeof name, "%s/%06llu.png", SNAP_DIR,
             static_cast<unsigned long long>(picture));
    return name;
}

// snap/key-001.png for the first snapshot taken by the window's key.
inline std::string key_snapshot_name(unsigned n) {
    char name[40];
    snprintf(name, sizeof name, "%s/key-%03u.png", SNAP_DIR, n);
    return name;
}

// A file the board makes beside one of its captures while it rewrites it
// (events.csv.part), or to keep room for it (summary.json.part).
inline constexpr const char* PART_SUFFIX = ".part";

namespace capture_name_detail {
inline bool digits(std::string_view s, size_t at_least) {
    if (s.size() < at_least) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
inline bool strip(std::string_view& s, std::string_view prefix, std::string_view suffix) {
    if (s.size() < prefix.size() + suffix.size() || !s.starts_with(prefix) || !s.ends_with(suffix))
        return false;
    s = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
    return true;
}
}  // namespace capture_name_detail

// Whether `name`, a file in the capture folder itself, is one of the names
// the board writes there: a later run removes only those.
inline bool is_board_capture_name(std::string_view name) {
    using namespace capture_name_detail;
    if (name.ends_with(PART_SUFFIX)) name.remove_suffix(std::string_view(PART_SUFFIX).size());
    for (const char* own :
         {AUDIO_FILE, CONTACT_FILE, EVENTS_FILE, SUMMARY_FILE, FRAMES_FILE, TRACE_FILE})
        if (name == own) return true;
    std::string_view n = name;
    return strip(n, "audio-", ".wav") && digits(n, 1);
}

// Whether `name`, a file in SNAP_DIR, is one the board writes there
// (snapshot_name, key_snapshot_name).
inline bool is_board_snapshot_name(std::string_view name) {
    using namespace capture_name_detail;
    std::string_view n = name;
    if (strip(n, "key-", ".png")) return digits(n, 3);
    n = name;
    return strip(n, "", ".png") && digits(n, 6);
}

}  // namespace sim
