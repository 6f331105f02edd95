#pragma once
// Runs the decode loop in-process on a recording bus, with the two frame
// buffers in ordinary memory, and keeps what the frame reader would show.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_bus.h"
#include "tests/video/reference.h"

inline constexpr uint32_t MIX_CONTROL = 0xFF200000;
inline constexpr uint32_t MIX_LAYER2_X = 0xFF200014;
inline constexpr uint32_t MIX_LAYER2_Y = 0xFF200018;
inline constexpr uint32_t FR_ACTIVE_FRAME = 0xFF20010C;

struct decode_run {
    std::string out;                // standard output of the pass(es)
    std::string err;                // standard error
    std::vector<bus_access> log;    // every register access
    std::vector<uint32_t> selects;  // frame selects, in order
    std::vector<picture> shown;     // the selected buffer at each select
};

// Decodes `path` `passes` times, each pass with the file freshly opened, as
// the video thread does. With keep_pictures false only selects are kept;
// with capture_output false the console is left alone (for death tests).
decode_run decode_file(const std::string& path, int passes = 1, bool keep_pictures = true,
                       bool capture_output = true);

std::string media(const std::string& name);
// Standard output with every timing figure (d.ddd) replaced by '#'.
std::string mask_figures(const std::string& text);
uint32_t crc32_of(const picture& p);
