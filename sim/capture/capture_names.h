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

// Held locked by the run that writes into the folder, so that a second run
// into it is refused. It stays, empty.
inline constexpr const char* LOCK_FILE = ".board.lock";

// A file the board makes beside one of its captures while it rewrites it
// (events.csv.part), or to keep room for it (summary.json.part).
inline constexpr const char* PART_SUFFIX = ".part";

namespace capture_name_detail {
// The number `s` spells in decimal, when it is one of at most `most`
// digits; the caller then checks that the board writes it in just that form.
inline bool number(std::string_view s, size_t most, uint64_t* v) {
    if (s.empty() || s.size() > most) return false;
    *v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        *v = *v * 10 + uint64_t(c - '0');
    }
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
// the board writes there: a later run removes only those. A name is the
// board's only in the very form the board spells it (audio-2.wav, not
// audio-02.wav or audio-1.wav), so that a user's file of a like name stays.
inline bool is_board_capture_name(std::string_view name) {
    using namespace capture_name_detail;
    if (name.ends_with(PART_SUFFIX)) name.remove_suffix(std::string_view(PART_SUFFIX).size());
    for (const char* own :
         {AUDIO_FILE, CONTACT_FILE, EVENTS_FILE, SUMMARY_FILE, FRAMES_FILE, TRACE_FILE})
        if (name == own) return true;
    std::string_view n = name;
    uint64_t index = 0;
    return strip(n, "audio-", ".wav") && number(n, 9, &index) && index >= 2 &&
           audio_file_name(int(index)) == name;
}

// Whether `name`, a file in SNAP_DIR, is one the board writes there
// (snapshot_name, key_snapshot_name), in the form the board spells it.
inline bool is_board_snapshot_name(std::string_view name) {
    using namespace capture_name_detail;
    const std::string in_dir = std::string(SNAP_DIR) + "/" + std::string(name);
    std::string_view n = name;
    uint64_t v = 0;
    if (strip(n, "key-", ".png"))
        return number(n, 9, &v) && v >= 1 && key_snapshot_name(unsigned(v)) == in_dir;
    n = name;
    return strip(n, "", ".png") && number(n, 19, &v) && v >= 1 && snapshot_name(v) == in_dir;
}

}  // namespace sim
