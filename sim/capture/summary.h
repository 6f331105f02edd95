// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// summary.json: the figures of a run and why it ended.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/capture/capture_errors.h"

namespace sim {

struct run_summary {
    uint64_t pictures_shown = 0;
    uint64_t sample_pairs = 0;
    uint64_t underruns = 0;  // the DAC found the FIFO empty while a stream played
    uint64_t pass_gaps = 0;  // the pauses between passes, and their length
    double pass_gap_ms = 0;
    double dac_lag_max_ms = 0;  // real time: the most the DAC fell behind board time
    uint64_t overruns = 0;
    uint64_t bus_errors = 0;
    uint64_t guest_errors = 0;
    double board_seconds = 0;
    std::array<uint16_t, 16> codec_registers{};
    uint32_t dac_rate = 0;
    std::string end;      // program, stop or signal
    std::string signal;   // SIGINT or SIGTERM when a signal ended the run
    int exit_status = 0;  // as the shell sees it
    std::string pace;
    std::vector<std::string> wav_files;
    uint64_t snapshots = 0;      // of the cadence (snap=), whether kept or not
    uint64_t key_snapshots = 0;  // taken with the window's key
    std::vector<capture_error> capture_errors;
};

// The room summary.json will take, kept from the start of the run in a
// file of its own (summary.json.part), so that the summary is still
// written whole on a disk that filled up meanwhile.
struct summary_room {
    int fd = -1;
    std::string part;
};
inline constexpr size_t SUMMARY_ROOM_BYTES = 64 * 1024;
// False, with errno set, when the room cannot be had.
bool summary_reserve(summary_room& room, const std::string& path);
// Gives the room back (the run ended without a summary).
void summary_release(summary_room& room);

// The document, one member a line. False, with errno set, when it could not
// be written whole; then there is no file at `path` at all. With a room
// kept, the summary is written into it and takes the name `path`.
std::string summary_text(const run_summary& s);
// Every key the document may hold, in its order (signal only after a
// signal).
std::vector<std::string_view> summary_key_names();
bool summary_write(const std::string& path, const run_summary& s, summary_room* room = nullptr);

}  // namespace sim
