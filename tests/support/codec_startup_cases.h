// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The codec start-up (I2C set-up, AUDIO_Init, init_audio) against each way
// the codec and the I2C master can behave, as one table: the program on the
// virtual board and the routines in process on the same models both go
// through every row.

#include <string>
#include <utility>
#include <vector>

struct codec_startup_case {
    const char* fault;        // FLOAT_BOARD's fault=, "" for none
    const char* init_result;  // AUDIO_Init's line: "success" or "fail"
    const char* vol_result;   // the line-out volume's line
    // Codec register writes ("reg=value") and FIFO clears ("clear") in order.
    std::string events;
    std::vector<std::pair<unsigned, unsigned>> regs;      // registers after it that hold these
    std::vector<std::pair<unsigned, unsigned>> not_regs;  // and ones that must not
    // In process: the stops the driver gives, and the I2C traffic from the
    // FIFO clear on.
    int stops;
    const char* after_clear;
};

inline std::vector<codec_startup_case> codec_startup_cases() {
    // AUDIO_Init's 12 rows are written bytes 1 to 36, init_audio's 11
    // writes bytes 37 to 69.
    const std::string init_rows =
        "15=0x000 9=0x000 0=0x017 1=0x017 2=0x05B 3=0x05B 4=0x03D 5=0x000 6=0x000 7=0x042 8=0x002 "
        "9=0x001";
    const std::string init_audio_writes =
        "5=0x008 4=0x016 0=0x097 1=0x097 5=0x000 2=0x079 3=0x079 5=0x000 clear 8=0x022 9=0x001";
    const std::vector<std::pair<unsigned, unsigned>> final_regs = {
        {0, 0x97}, {1, 0x97}, {2, 0x79}, {3, 0x79}, {4, 0x16}, {5, 0x00}, {8, 0x22}, {9, 0x01}};
    // Every transaction gives up: start-up says so and the program goes on
    // instead of hanging; no start-up value reaches the codec, only the clear.
    const std::vector<std::pair<unsigned, unsigned>> none_landed = {
        {4, 0x16}, {7, 0x42}, {8, 0x22}, {9, 0x01}};
    const char* rate_and_active = "S 34 10 22 P S 34 12 01 P";
    const char* both_given_up = "S 34 P S 34 P";
    return {
        // A codec that answers: AUDIO_Init's rows, then init_audio's steps
        // with the FIFO clear before the rate.
        {"",
         "success",
         "success",
         init_rows + " 9=0x000 " + init_audio_writes,
         {{0, 0x97},
          {1, 0x97},
          {2, 0x79},
          {3, 0x79},
          {4, 0x16},
          {5, 0x00},
          {6, 0x00},
          {7, 0x42},
          {8, 0x22},
          {9, 0x01},
          {15, 0x00}},
         {},
         12 + 11,
         rate_and_active},
        // A codec that never acknowledges: AUDIO_Init gives up once and
        // skips the rest; each of the nine codec calls of init_audio gives
        // up on its first write.
        {"i2c-nack", "fail", "fail", "clear", {}, none_landed, 1 + 9, both_given_up},
        // A master whose transfer never ends.
        {"i2c-busy", "fail", "fail", "clear", {}, none_landed, 1 + 9, both_given_up},
        // The codec goes deaf part-way: every write before that byte lands,
        // the transaction holding it gives up, and each later one gives up
        // in turn without hanging.
        // init_audio's first byte: the registers keep AUDIO_Init's values.
        {"i2c-nack@37",
         "success",
         "fail",
         init_rows + " clear",
         {{0, 0x17},
          {1, 0x17},
          {2, 0x5B},
          {3, 0x5B},
          {4, 0x3D},
          {5, 0x00},
          {6, 0x00},
          {7, 0x42},
          {8, 0x02},
          {9, 0x01}},
         {},
         12 + 9,
         both_given_up},
        // The second write of AUDIO_LineInMute(1): the left side is muted,
        // the right is not, and the interface stays off.
        {"i2c-nack@49",
         "success",
         "fail",
         init_rows + " 9=0x000 5=0x008 4=0x016 0=0x097 clear",
         {{0, 0x97},
          {1, 0x17},
          {2, 0x5B},
          {3, 0x5B},
          {4, 0x16},
          {5, 0x08},
          {6, 0x00},
          {7, 0x42},
          {8, 0x02},
          {9, 0x00}},
         {},
         12 + 10,
         both_given_up},
        // The register byte of AUDIO_Init's first row.
        {"i2c-nack@2", "fail", "fail", "clear", {}, {}, 1 + 9, both_given_up},
        // One byte goes unacknowledged: the transaction holding it gives up
        // with a stop, and the very next transaction reaches the codec.
        // The register byte of AUDIO_Init's first row: AUDIO_Init skips the
        // rest and fails, init_audio's writes all land.
        {"i2c-nack-once@2",
         "fail",
         "success",
         "9=0x000 " + init_audio_writes,
         final_regs,
         {},
         1 + 11,
         rate_and_active},
        // The address byte of init_audio's first write: only that one is
        // lost.
        {"i2c-nack-once@37",
         "success",
         "success",
         init_rows + " " + init_audio_writes,
         final_regs,
         {},
         12 + 11,
         rate_and_active},
    };
}
