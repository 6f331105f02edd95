// SPDX-License-Identifier: GPL-2.0-or-later
// The control socket's requests against its table: what is taken, what is
// refused and with which class; and the lines the board sends.

#include <gtest/gtest.h>

#include "sim/board/board_parts.h"
#include "sim/board/settings_table.h"
#include "sim/control/control_protocol.h"

using namespace sim;
using nlohmann::json;

// Checks the protocol as plain function calls, with no socket and no running board. Request text
// goes through control_parse, and what the board would send is either compared as exact text or
// parsed back and compared as JSON. The greeting and settings tests take their expected values
// from the program's own tables, so a row added there is covered without a change here, while the
// request cases are written out by hand. The tests share no state and can run in any order.
TEST(ControlProtocol, RequestsAreTakenOrRefusedWithTheirClass) {
    struct request_case {
        const char* line;
        std::string_view error_class;  // empty: taken
    };
    // The class tells how far a request got. Bad JSON or a wrong outer shape is a parse error, a
    // well-formed request with an unlisted name has no command, and only a known command gets its
    // arguments judged. So an extra key beside "execute" is ERROR_PARSE, but an extra key inside
    // "arguments" is ERROR_ARGUMENT.
    const request_case cases[] = {
        {R"({"execute": "query-status"})", ""},
        {R"({"execute": "query-status", "arguments": {}, "id": [1, "a"]})", ""},
        {R"({"execute": "run-until", "arguments": {"time_ns": 5}})", ""},
        {R"({"execute": "run-until", "arguments": {"picture": 100}})", ""},
        {R"({"execute": "subscribe", "arguments": {"events": ["frame-select", "underrun"]}})", ""},
        {R"({"execute": "fault", "arguments": {"clear": "fifo-full"}})", ""},
        {R"({"execute": "snapshot", "arguments": {"path": "a.png"}})", ""},
        {"", ERROR_PARSE},
        {"{\"execute\":", ERROR_PARSE},
        {"\"query-status\"", ERROR_PARSE},
        {"\xff\xfe", ERROR_PARSE},
        {R"({"execute": 5})", ERROR_PARSE},
        {R"({"run": "query-status"})", ERROR_PARSE},
        {R"({"execute": "query-status", "extra": 1})", ERROR_PARSE},
        {R"({"execute": "query_status"})", ERROR_NO_COMMAND},
        {R"({"execute": "query-status", "arguments": []})", ERROR_ARGUMENT},
        {R"({"execute": "query-status", "arguments": {"x": 1}})", ERROR_ARGUMENT},
        {R"({"execute": "run-until"})", ERROR_ARGUMENT},
        {R"({"execute": "run-until", "arguments": {"time_ns": 1, "picture": 1}})", ERROR_ARGUMENT},
        {R"({"execute": "run-until", "arguments": {"time_ns": -1}})", ERROR_ARGUMENT},
        {R"({"execute": "run-until", "arguments": {"time_ns": 1.5}})", ERROR_ARGUMENT},
        {R"({"execute": "run-until", "arguments": {"picture": "100"}})", ERROR_ARGUMENT},
        {R"({"execute": "snapshot", "arguments": {"path": ""}})", ERROR_ARGUMENT},
        {R"({"execute": "snapshot"})", ERROR_ARGUMENT},
        {R"({"execute": "subscribe", "arguments": {"events": "frame-select"}})", ERROR_ARGUMENT},
        {R"({"execute": "subscribe", "arguments": {"events": ["frame"]}})", ERROR_ARGUMENT},
        {R"({"execute": "fault", "arguments": {}})", ERROR_ARGUMENT},
    };
    for (const request_case& c : cases) {
        const control_request r = control_parse(c.line);
        EXPECT_EQ(r.error_class, c.error_class) << c.line << ": " << r.error;
        // Class and message go together: a taken request has neither, a refused one has both.
        EXPECT_EQ(r.error.empty(), c.error_class.empty()) << c.line;
    }
    // An id may be any JSON value, here an object, and comes back unchanged.
    EXPECT_EQ(control_parse(R"({"execute": "stop", "id": {"n": 7}})").id, json({{"n", 7}}));
    // The id is kept even for a name like this, so that an error reply can still be matched to its
    // request.
    EXPECT_EQ(control_parse(R"({"execute": "nope", "id": 3})").id, 3);
}

TEST(ControlProtocol, TheGreetingNamesEveryCommandAndEventOfTheTable) {
    const json g = json::parse(control_greeting("1.2", "fast"));
    json commands = json::array(), events = json::array();
    for (const control_command_row& row : control_command_table()) commands.push_back(row.name);
    for (const control_event_row& row : control_event_table()) events.push_back(row.name);
    // The whole object is compared, so an extra key fails too, and the names must stand in table
    // order because JSON arrays compare by position.
    EXPECT_EQ(g, json({{"board",
                        {{"version", "1.2"},
                         {"pace", "fast"},
                         {"commands", commands},
                         {"events", events}}}}));
    // Comparing addresses means the lookup must return the table's own row, not a copy. Two rows
    // with one name would fail here, since only one of them can be found.
    for (const control_command_row& row : control_command_table())
        EXPECT_EQ(control_command_find(row.name), &row);
}

TEST(ControlProtocol, RepliesAndEventsAreOneLineOfJsonEach) {
    // Compared as text to pin the compact form and the closing newline that ends each message.
    EXPECT_EQ(control_return({{"a", 1}}, 5), "{\"id\":5,\"return\":{\"a\":1}}\n");
    // A null id leaves the key out instead of sending "id":null.
    EXPECT_EQ(control_return(json::object(), nullptr), "{\"return\":{}}\n");
    // A client's junk quoted back stays valid UTF-8.
    const json e = json::parse(control_error(ERROR_PARSE, "bad \xff", "x"));
    // Spelled out rather than taken from ERROR_PARSE, so that changing the text clients see fails
    // here.
    EXPECT_EQ(e["error"]["class"], "ParseError");
    EXPECT_EQ(e["id"], "x");
    board_event f{.kind = board_event_kind::frame_select,
                  .t_ns = 40000000,
                  .picture = 2,
                  .frame = 1,
                  .checksum = 0xAB,
                  .x = 3,
                  .y = 4};
    const json ev = json::parse(control_event(f, 9));
    // The checksum is a string padded to sixteen hex digits, so 0xAB gains fourteen zeros. "start"
    // is false because the event above leaves it unset, and the drop count stands beside "data",
    // not in it.
    EXPECT_EQ(ev, json({{"event", "frame-select"},
                        {"time_ns", 40000000},
                        {"dropped", 9},
                        {"data",
                         {{"start", false},
                          {"picture", 2},
                          {"frame", 1},
                          {"checksum", "0x00000000000000AB"},
                          {"x", 3},
                          {"y", 4}}}}));
    EXPECT_FALSE(json::parse(control_event(f, 0)).contains("dropped"));
}

TEST(ControlProtocol, TheSettingsInEffectAreEverySettingOfTheTable) {
    const auto effect = settings_in_effect(board_settings{});
    // Must stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(effect.size(), board_setting_table().size());
    for (size_t i = 0; i < effect.size(); ++i) {
        EXPECT_EQ(effect[i].first, board_setting_table()[i].key);
        // What is shown for a setting is what FLOAT_BOARD takes for it.
        if (effect[i].second.empty() || effect[i].second == "auto") continue;
        const std::string item = effect[i].first + "=" + effect[i].second;
        EXPECT_EQ(parse_board_settings(item.c_str()).error, "") << item;
    }
}
