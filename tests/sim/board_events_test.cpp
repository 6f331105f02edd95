// SPDX-License-Identifier: GPL-2.0-or-later
// Each of the board's events is made once and taken by every capture that
// has it: what a control-socket subscriber hears is, event for event,
// events.csv's row and the timeline's instant at the same board time.

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "board_rig.h"
#include "hw/pause.h"
#include "sim/control/control_table.h"
#include "tests/support/captures.h"
#include "tests/support/control_client.h"

using nlohmann::json;

// One run sets off six kinds of event, and each kind is then compared in three places: the lines
// the subscriber heard, the rows of events.csv and the instants in the timeline.
TEST(BoardEvents, ASubscribersEventsAreEventsCsvsRowsAndTheTimelinesInstants) {
    const std::string dir = make_temp_dir("board-events");
    const std::string timeline = dir + "/timeline.json", sock = dir + "/c.sock";
    // A depth of 16 pairs lasts about 363 us at 44.1 kHz, so the 5 ms of work and the 20 ms pause
    // below both run the FIFO dry.
    board_rig rig("timeline=" + timeline + ",control=" + sock + ",depth=16");
    client_socket c(sock);
    ASSERT_TRUE(json::parse(c.line()).contains("board"));
    json all = json::array();
    // The names come from the board's own table, so an event added there is subscribed to as well.
    for (const sim::control_event_row& row : sim::control_event_table()) all.push_back(row.name);
    c.send_line(json{{"execute", "subscribe"}, {"arguments", {{"events", all}}}}.dump());
    // The reply is awaited before the board does anything, so that no early event is missed.
    ASSERT_TRUE(json::parse(c.line()).contains("return"));

    rig.start_dac();
    rig.push(40);
    rig.busy(5000000);  // the FIFO runs dry while the feeder works
    rig.push(40);
    hw_usleep(20000);  // and while it pauses
    rig.push(40);
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    reg_write(fifo, FIFO_CLEAR, 1);
    (void)reg_read(fifo, FIFO_CLEAR);                       // a guest error
    (void)reg_read(rig.block(HW_REGS_BASE + 0x100000), 0);  // a bus error
    rig.push(20);
    rig.finish();
    std::vector<json> heard;
    for (std::string l; !(l = c.line(1000)).empty();) heard.push_back(json::parse(l));

    // The three captures name some kinds differently: a codec register write is codec-write, codec
    // and codec write.
    const struct {
        const char* event;    // the subscriber's
        const char* row;      // events.csv's
        const char* instant;  // the timeline's
    } kinds[] = {
        {"codec-write", "codec", "codec write"},       {"underrun", "underrun", "underrun"},
        {"pass-gap", "pass-gap", "pass gap"},          {"fifo-clear", "fifo-clear", "fifo clear"},
        {"guest-error", "guest-error", "guest error"}, {"bus-error", "bus-error", "bus error"},
    };
    const csv_table events = read_events(rig.dir);
    const timeline_data tl = read_timeline(timeline);
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.event);
        std::vector<json> told;
        for (const json& e : heard)
            if (e["event"] == k.event) told.push_back(e);
        const auto rows = events_of(events, k.row);
        const auto instants = tl.named(k.instant, "i");
        // Without this, a kind that did not happen at all would pass, with zero entries in all
        // three places.
        ASSERT_FALSE(told.empty());
        ASSERT_EQ(rows.size(), told.size());
        ASSERT_EQ(instants.size(), told.size());
        for (size_t i = 0; i < told.size(); ++i) {
            const int64_t t_ns = told[i]["time_ns"];
            // The row holds whole microseconds, rounded down, and the timeline keeps the fraction:
            // 1234567 ns is 1234 in the row and 1234.567 in the instant.
            EXPECT_EQ(rows[i]["t_us"], std::to_string(t_ns / 1000));
            EXPECT_DOUBLE_EQ(instants[i]["ts"].get<double>(), double(t_ns) / 1000);
            const json& data = told[i]["data"];
            for (const char* field : {"reg", "value", "detail"}) {
                // Kinds carry different fields, so a field is compared only where the subscriber's
                // event has it.
                if (data.contains(field)) {
                    EXPECT_EQ(rows[i][field], data[field]) << field;
                }
            }
            if (data.contains("length_ns")) {
                EXPECT_EQ(rows[i]["length_us"],
                          std::to_string(data["length_ns"].get<int64_t>() / 1000));
            }
        }
    }
    std::filesystem::remove_all(dir);
}
