// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What a client that drives the run from outside (the control socket) may
// ask of the board beyond the view's face (board_face.h), and the board's
// events it hears of. The board fills it in (sim/board/board_controls.cpp).

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// The board's events: what events.csv, the timeline and the control
// socket's subscribers take, each event made once where the board sees it
// and handed to all of them (sim/board/capture_set.h). A client may
// subscribe to the first BOARD_EVENT_KINDS, one bit each, which the control
// socket's table (sim/control/control_table.cpp) names once; the others
// only the captures take.
enum class board_event_kind : unsigned {
    frame_select,
    underrun,
    pass_gap,
    overrun,
    fifo_clear,
    codec_write,
    guest_error,
    bus_error,
    capture_failure,
    snapshot,
    codec_warning,
    codec_nack,
    dac_rate,
    memdev_refusal,
};
inline constexpr unsigned BOARD_EVENT_KINDS = 10;

// One event; the fields its kind does not use stay as they are. The text
// fields are as events.csv writes them.
struct board_event {
    board_event_kind kind{};
    int64_t t_ns = 0;
    bool start = false;               // frame-select: the start frame's select after go
    uint64_t picture = 0;             // frame-select, snapshot: pictures shown so far
    int frame = 0;                    // frame-select: the frame reader's active frame
    uint64_t checksum = 0;            // frame-select: of the shown buffer, as events.csv
    int x = 0, y = 0;                 // frame-select: layer 2's place
    int64_t length_ns = 0;            // underrun, pass-gap
    std::string_view reg{}, value{};  // codec-write, codec-warning, guest-error, bus-error
    std::string_view detail{};        // guest-error, bus-error, codec-warning, codec-nack,
                                      // memdev-refusal; capture-failure: the reason
    std::string_view file{};          // capture-failure, snapshot
    unsigned codec_reg = 0;           // codec-write: the register and its value as
    unsigned codec_value = 0;         // numbers
    uint64_t byte = 0;                // codec-nack: the byte's number on the bus,
    bool address = false;             // and whether it was the one that names the device
    uint32_t hz = 0;                  // dac-rate: the DAC's rate, 0 when it stopped
};

// Where the board tells its events: the server fills in `tell`; `wanted`
// holds a bit per kind some client listens for, so that an event nobody
// wants costs the board one load.
struct control_events {
    void* ctx = nullptr;
    std::atomic<uint32_t> wanted{0};
    // Called on the board thread that made the event, maybe with a model's
    // lock held: it only queues.
    void (*tell)(void* ctx, const board_event& e) = nullptr;
};

inline bool control_wants(const control_events& ev, board_event_kind k) {
    return (ev.wanted.load(std::memory_order_relaxed) >> unsigned(k)) & 1u;
}

// Where a run-until stopped: board time and pictures shown.
struct until_point {
    int64_t time_ns = 0;
    uint64_t picture = 0;
};

struct board_controls {
    void* ctx = nullptr;
    // Runs on, and pauses board time at `time_ns` (picture 0) or right after
    // picture `picture` is shown (time_ns 0). In fast pace the threads are
    // held there as at a stop= time, so what the captures hold up to there
    // is what a run with that stop= holds. An empty string when it is under
    // way, else why not; `reached` is then called once, from a board
    // thread, when it is reached (not when the run ends first).
    std::string (*run_until)(void* ctx, int64_t time_ns, uint64_t picture) = nullptr;
    void (*reached)(void* server, const until_point& at) = nullptr;  // set by the server
    void* server = nullptr;
    // Lifts a run-until's hold (resume calls it before board time goes on).
    void (*release_until)(void* ctx) = nullptr;
    // Ends the run as stop= does, with "end": "control".
    void (*stop)(void* ctx) = nullptr;
    // A fault of the run-time faults set or cleared now; an empty string, or
    // why not. `active` lists those on.
    std::string (*fault)(void* ctx, std::string_view name, bool set) = nullptr;
    std::vector<std::string> (*faults_on)(void* ctx) = nullptr;
    // The run-time faults' names, for the pages and the errors.
    std::vector<std::string_view> fault_names;
    // The settings as in effect, key and value as FLOAT_BOARD takes them.
    std::vector<std::pair<std::string, std::string>> settings;
    // Capture files that could not be written so far.
    uint64_t (*capture_errors)(void* ctx) = nullptr;
};

}  // namespace sim
