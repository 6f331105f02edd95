// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The names of what a run writes in its capture folder, for the writers,
// the folder's clearing and the tests.

#include <cstdint>
#include <cstdio>
#include <string>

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

}  // namespace sim
