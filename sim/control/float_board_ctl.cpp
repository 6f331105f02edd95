// SPDX-License-Identifier: GPL-2.0-or-later
// float-board-ctl: one request to a virtual board's control socket, its
// reply printed; or the events asked for, printed as they come.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#ifndef FLOAT_VERSION
// Checks the command line, connects, reads the board's greeting and sends a single request, all on
// one thread with blocking calls. After that it either waits for the one reply or, for watch,
// prints lines until the connection ends. Both ways read through the same buffer in the
// connection, so bytes that arrive together with an earlier line are kept for the next. The
// greeting has to be read first, since it shows whether the board took the client and lists the
// events that a bare watch asks for. This value stands only where the build defines no version.
#define FLOAT_VERSION "0"
#endif

namespace {

using nlohmann::json;

constexpr const char* kUsage =
    "usage: float-board-ctl PATH COMMAND [JSON-ARGUMENTS]\n"
    "       float-board-ctl PATH watch [EVENT...]\n"
    "\n"
    "Sends COMMAND, with its arguments as one JSON object, to the virtual\n"
    "board's control socket at PATH (FLOAT_BOARD=virtual,control=PATH) and\n"
    "prints the reply as a line of JSON: exit status 0 for a return, 1 for an\n"
    "error or a lost connection. watch subscribes to the events named (every\n"
    "event when none is), prints the subscription's reply, then each event\n"
    "as one JSON line as it comes, until the run ends.\n"
    "\n"
    "The board's greeting names its commands and events; see\n"
    "float-board-ctl(1) and the CONTROL section of float-virtual-board(7).\n"
    "\n"
    "  float-board-ctl /tmp/board.sock query-status\n"
    "  float-board-ctl /tmp/board.sock run-until '{\"picture\": 100}'\n"
    "  float-board-ctl /tmp/board.sock watch frame-select underrun\n";

// Kept apart from 1, so that a script can tell a badly formed call from an error sent by the board
// or a lost connection.
constexpr int EXIT_USAGE = 2;

// Owns the descriptor, so it is handed on by reference: a copy would close the same descriptor a
// second time. `in` holds what was received but not yet returned as a line.
struct connection {
    int fd = -1;
    std::string path;
    std::string in;
    ~connection() {
        if (fd >= 0) close(fd);
    }
};

// exit() does not unwind main's locals, so the connection's destructor does not run here; the
// descriptor is closed as the process ends.
[[noreturn]] void fail(const connection& c, const std::string& why) {
    fprintf(stderr, "float-board-ctl: %s: %s\n", c.path.c_str(), why.c_str());
    exit(1);
}

void connect_to(connection& c) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, because the zeroed address must keep at
    // least one zero byte after the copy to end the string.
    if (c.path.size() >= sizeof a.sun_path) fail(c, "path too long for a socket");
    memcpy(a.sun_path, c.path.data(), c.path.size());
    c.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.fd < 0 || connect(c.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        fail(c, std::string("cannot connect: ") + strerror(errno));
}

// The next line from the board; false when the connection ended.
bool read_line(connection& c, std::string& line) {
    for (;;) {
        // The buffer is searched before the socket is read, since one read may bring several
        // lines. If "A\nB\n" arrives at once, the first call returns A and the second returns B
        // without reading; otherwise it could block with a line already at hand.
        const size_t nl = c.in.find('\n');
        if (nl != std::string::npos) {
            line = c.in.substr(0, nl);
            c.in.erase(0, nl + 1);
            return true;
        }
        char buf[8192];
        const ssize_t n = read(c.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A read error counts as the end of the connection, and a last piece without its newline
        // is not returned.
        if (n <= 0) return false;
        c.in.append(buf, size_t(n));
    }
}

// dump() without an indent writes a single line and escapes newlines inside strings, so the one
// added here is the only one and ends the request.
void send_line(connection& c, const json& request) {
    const std::string text = request.dump() + "\n";
    for (size_t at = 0; at < text.size();) {
        // Without MSG_NOSIGNAL a board that has gone away would raise SIGPIPE and end the tool
        // before fail() could say why. A send may also take only part: if 60 of 100 bytes go, the
        // next round starts at 60 with 40 left.
        const ssize_t n = send(c.fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(c, "connection lost");
        at += size_t(n);
    }
}

json parse(const connection& c, const std::string& line) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object either, so the
    // one test below catches both.
    json j = json::parse(line, nullptr, false);
    if (!j.is_object()) fail(c, "not a line of the control protocol: " + line);
    return j;
}

// The reply to the request just sent, printed; events before it are the
// connection's own (none but for watch) and skipped.
int reply(connection& c) {
    std::string line;
    while (read_line(c, line)) {
        const json j = parse(c, line);
        if (!j.contains("return") && !j.contains("error")) continue;
        // The line is printed as received, not written anew from the parsed value, so the order of
        // its members and the form of its numbers stay the board's.
        printf("%s\n", line.c_str());
        fflush(stdout);
        return j.contains("return") ? 0 : 1;
    }
    fail(c, "connection lost before the reply");
}

int watch(connection& c, int argc, char** argv, const json& greeting) {
    json events = json::array();
    for (int i = 3; i < argc; ++i) events.push_back(argv[i]);
    // With no names given, the board's own list is used, so this tool needs no list of events to
    // keep in step.
    if (events.empty()) events = greeting["board"]["events"];
    send_line(c, {{"execute", "subscribe"}, {"arguments", {{"events", events}}}});
    std::string line;
    while (read_line(c, line)) {
        const json j = parse(c, line);
        // The answer to the subscription comes through this same loop: a return is printed like
        // any event, an error ends the watch with status 1.
        if (j.contains("error")) {
            fprintf(stderr, "float-board-ctl: %s\n", line.c_str());
            return 1;
        }
        printf("%s\n", line.c_str());
        // Into a pipe stdout is fully buffered, so without the flush a reader would get events
        // late and in blocks.
        fflush(stdout);
    }
    // The run ended: the board closed the connection.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (first == "--version") {
        printf("float-board-ctl %s\n", FLOAT_VERSION);
        return 0;
    }
    if (argc < 3) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    const std::string command = argv[2];
    json arguments = json::object();
    // The arguments must reach the tool as one word. Left unquoted, {"picture": 100} is split by
    // the shell into two, which makes argc 5 and ends here.
    if (command != "watch" && argc > 4) {
        fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    if (command != "watch" && argc == 4) {
        // Parsed before connecting, so a mistake in the arguments gives status 2 without the board
        // seeing a client.
        arguments = json::parse(argv[3], nullptr, false);
        if (!arguments.is_object()) {
            fprintf(stderr, "float-board-ctl: the arguments must be one JSON object: %s\n",
                    argv[3]);
            return EXIT_USAGE;
        }
    }
    connection c;
    c.path = argv[1];
    connect_to(c);
    std::string line;
    if (!read_line(c, line)) fail(c, "connection lost before the greeting");
    const json greeting = parse(c, line);
    if (!greeting.contains("board")) {
        // Refused (too many clients): the board says why.
        fprintf(stderr, "float-board-ctl: %s\n", line.c_str());
        return 1;
    }
    if (command == "watch") return watch(c, argc, argv, greeting);
    json request{{"execute", command}};
    // An empty object given by the user is left out, so `pause {}` sends the same request as
    // `pause`.
    if (!arguments.empty()) request["arguments"] = arguments;
    send_line(c, request);
    return reply(c);
}
