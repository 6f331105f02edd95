#pragma once
// Settings of the virtual board, taken from FLOAT_BOARD=virtual,key=value,...
//   out=DIR          capture folder (default board-out, made if missing)
//   pace=realtime    board time is wall time (default)
//   pace=fast        board time is virtual and deterministic
//   bus_ns=N         cost of one register access, ns (default 200)
//   stop=SECONDS     the run ends at this board time
//   snap=N           PNG snapshot every N shown pictures (default 25, 0 none)
//   frames=1         every shown picture appended to shown.bgr0
//   trace=1          every register access in trace.csv
//   depth=N          sample FIFO depth in pairs (default 256)
//   fps=N            the board's picture rate, frame selects a second (default 25)
//   strict=1         a bus error aborts the run with a message
//   quiet=1          no start and end lines on standard error
//   fault=A+B...     open, mmap, axi-mmap, munmap, thread, i2c-nack,
//                    i2c-nack@N, i2c-nack-once@N, i2c-busy, fifo-full

#include <cstdint>
#include <string>
#include <string_view>

enum class board_pace { realtime, fast };

// Faults a run can be given, to drive every failure path of the programs.
struct board_faults {
    bool open = false;      // opening the memory device fails
    bool mmap = false;      // mapping the lightweight-bridge window fails
    bool axi_mmap = false;  // mapping the main-bridge window fails
    bool munmap = false;    // unmapping fails
    bool thread = false;    // creating a thread fails with EAGAIN
    bool i2c_busy = false;  // the I2C master's transfer bit stays set
    bool fifo_full = false; // the sample FIFO never drains
    // The codec stops acknowledging from this byte on (1 = every byte);
    // 0 means it always acknowledges.
    uint64_t i2c_nack_from = 0;
    uint64_t i2c_nack_once = 0;  // the one byte not acknowledged; 0: none
};

struct board_settings {
    std::string out = "board-out";
    board_pace pace = board_pace::realtime;
    uint32_t bus_ns = 200;     // cost of one lightweight-bridge access
    double stop_s = 0;         // 0: no stop
    uint32_t snap = 25;        // snapshot every N shown pictures, 0 none
    bool frames = false;       // append every shown picture to shown.bgr0
    bool trace = false;        // every register access to trace.csv
    uint32_t fifo_depth = 256; // sample pairs
    uint32_t fps = 25;         // the board's picture rate: one frame select per period
    bool strict = false;       // a bus error aborts the run
    bool quiet = false;        // no start and end lines on standard error
    board_faults fault;
};

// What FLOAT_BOARD asks for.
enum class board_kind { hw, virt, invalid };

struct board_choice {
    board_kind kind = board_kind::invalid;
    board_settings settings;
    std::string error;  // why the value is invalid
};

// `value` is FLOAT_BOARD, or null when it is unset; `arm_build` picks the
// default.
board_choice parse_board_choice(const char* value, bool arm_build);

// The accepted keys, for messages and documentation.
std::string_view board_setting_keys();
