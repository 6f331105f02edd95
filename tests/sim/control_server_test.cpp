// SPDX-License-Identifier: GPL-2.0-or-later
// The control socket's server with clients that do not read: a subscriber's
// events past its bound are dropped and counted in its next event, and a
// client that sends requests and reads no reply is closed, while the board's
// side never waits for either.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/control/control_server.h"
#include "tests/support/control_client.h"
#include "tests/support/process.h"

using namespace sim;
using nlohmann::json;

namespace {

// A server in front of a board that has nothing to say but its settings.
struct served {
    std::string dir = make_temp_dir("control-server");
    std::string path = dir + "/s.sock";
    board_face face;
    board_controls controls;
    control_events events;
    control_server* server = nullptr;
    // `wide`: settings of that many bytes, for replies that fill a queue
    // fast.
    explicit served(size_t wide = 0) {
        face.settings.pace = board_pace::fast;
        controls.settings = {{"pace", "fast"}};
        if (wide) controls.settings.push_back({"wide", std::string(wide, 'w')});
        std::string error;
        server = control_open(path, face, controls, events, &error);
        EXPECT_NE(server, nullptr) << error;
        control_serve(server);
    }
    ~served() {
        control_destroy(server);
        EXPECT_FALSE(std::filesystem::exists(path)) << "the socket is left";
        std::filesystem::remove_all(dir);
    }
    void tell(int64_t t_ns) {
        events.tell(events.ctx, {.kind = board_event_kind::frame_select, .t_ns = t_ns});
    }
};

}  // namespace

TEST(ControlServer, ASubscriberThatDoesNotReadLosesEventsCountedInItsNextOne) {
    served s;
    client_socket c(s.path);
    ASSERT_TRUE(json::parse(c.line()).contains("board"));
    c.send_line(R"({"execute": "subscribe", "arguments": {"events": ["frame-select"]}})");
    ASSERT_TRUE(json::parse(c.line()).contains("return"));
    EXPECT_TRUE(control_wants(s.events, board_event_kind::frame_select));
    EXPECT_FALSE(control_wants(s.events, board_event_kind::underrun));

    // Far more than the queue and the socket hold, told while nobody reads.
    const int64_t told = 40000;
    for (int64_t t = 0; t < told; ++t) s.tell(t);
    int64_t heard = 0, last = -1;
    for (std::string l; !(l = c.line(500)).empty(); ++heard) {
        const json e = json::parse(l);
        EXPECT_FALSE(e.contains("dropped")) << "before any event was dropped: " << l;
        EXPECT_GT(e["time_ns"].get<int64_t>(), last) << "in order";
        last = e["time_ns"];
    }
    EXPECT_GT(heard, 1000);
    EXPECT_LT(heard, told) << "the queue is unbounded";
    // The next event says how many it missed.
    s.tell(told);
    const json next = json::parse(c.line());
    EXPECT_EQ(next["time_ns"], told);
    EXPECT_EQ(heard + next["dropped"].get<int64_t>(), told) << next;
    s.tell(told + 1);
    EXPECT_FALSE(json::parse(c.line()).contains("dropped"));
}

TEST(ControlServer, AClientThatReadsNoReplyIsClosedAndOthersAreServed) {
    served s(16384);
    client_socket deaf(s.path);
    ASSERT_TRUE(json::parse(deaf.line()).contains("board"));
    // About twice the replies a client may leave waiting.
    std::string burst;
    const size_t requests = 2 * CONTROL_QUEUE_BYTES / 16384;
    for (size_t i = 0; i < requests; ++i)
        burst += R"({"execute": "query-settings"})"
                 "\n";
    for (size_t at = 0; at < burst.size();) {
        const ssize_t n = send(deaf.fd, burst.data() + at, burst.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;  // the board closed it
        at += size_t(n);
    }
    // What it reads now ends before all its replies: the board closed it.
    size_t replies = 0;
    while (!deaf.line().empty()) replies++;
    EXPECT_LT(replies, requests / 2);

    client_socket other(s.path);
    ASSERT_TRUE(json::parse(other.line()).contains("board"));
    other.send_line(R"({"execute": "query-settings", "id": 1})");
    const json reply = json::parse(other.line());
    EXPECT_EQ(reply["id"], 1);
    EXPECT_EQ(reply["return"]["pace"], "fast");
}
