// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// summary.json: the figures of a run and why it ended.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/capture/capture_errors.h"

namespace sim {

struct run_summary {
    uint64_t pictures_shown = 0;
    uint64_t sample_pairs = 0;
    uint64_t underruns = 0;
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
    uint64_t snapshots = 0;
    std::vector<capture_error> capture_errors;
};

// The document, one member a line. False, with errno set, when it could not
// be written whole.
std::string summary_text(const run_summary& s);
bool summary_write(const std::string& path, const run_summary& s);

}  // namespace sim
