// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/control/control_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/control/control_commands.h"
#include "sim/control/control_protocol.h"
#include "sim/control/control_socket.h"
#include "sim/models/clock.h"

#ifndef FLOAT_VERSION
#define FLOAT_VERSION "0"
#endif

namespace sim {

using nlohmann::json;

namespace {

// How long the end of the run waits for clients to take what they have
// waiting.
constexpr int64_t CLOSE_FLUSH_NS = 500000000;

// One connection. The server thread does its reading, writing and closing; the board's threads
// reach only `closing` and the fields under the lock, through tell.
struct client {
    int fd = -1;
    // The server thread's alone.
    std::string in;                    // bytes read, not yet a whole line
    std::string sending;               // taken out of `pending`, being sent
    std::atomic<bool> closing{false};  // closed once its output is out
    bool waiting = false;              // its run-until is under way: later requests wait
    bool eof = false;                  // it sent all it will: replied to, then closed
    bool overflow = false;             // it reads none of its replies: closed at once
    // Under control_server::mu: the board's threads queue events here.
    std::string pending;
    // The size of `sending`, repeated here so that tell can count it under the lock without
    // touching a string the server thread changes outside it.
    size_t sending_bytes = 0;
    uint32_t wanted = 0;
    uint64_t dropped = 0;
};

}  // namespace

// Shared between the server thread, which does the socket work and runs the commands, and the
// board's threads, which come in through tell and reached. Those two only append to queues or set
// the until fields under mu and then wake the thread, so they touch no client socket.
struct control_server {
    std::string path;
    ino_t inode = 0;  // of the socket made: only that one is removed
    board_face face;
    board_controls* controls = nullptr;
    control_events* events = nullptr;
    int listen_fd = -1;
    int wake_fd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> joined{false};

    std::mutex mu;  // guards the clients' queues, `clients` itself and the below
    std::vector<std::unique_ptr<client>> clients;
    bool closed = false;
    bool until_reached = false;
    until_point until_at;
    // The server thread's: the client whose run-until is under way.
    client* until_client = nullptr;
    json until_id;
};

namespace {

// Makes serve's poll return. The eventfd adds up writes and one read takes the count back to 0, so
// three wakes before the thread gets there cost one turn of the loop.
void wake(control_server& s) {
    const uint64_t one = 1;
    if (write(s.wake_fd, &one, sizeof one) < 0) {
    }
}

// The events some client wants, for the board's cheap look. Under s.mu.
void update_wanted(control_server& s) {
    uint32_t all = 0;
    for (const auto& c : s.clients) all |= c->wanted;
    s.events->wanted.store(all, std::memory_order_relaxed);
}

// A reply, or a line of the server's own; a client whose replies pile up
// unread is closed. Under no lock.
void queue(control_server& s, client& c, const std::string& line) {
    std::lock_guard lock(s.mu);
    // The new line counts too, so a reply never takes the queue past the limit. Once it would, the
    // waiting lines are thrown away and `overflow` makes serve close the client without waiting
    // for output. Nothing is woken here, as the callers' thread goes on to write the queues out
    // itself.
    if (c.pending.size() + c.sending_bytes + line.size() > CONTROL_QUEUE_BYTES) {
        c.closing = true;
        c.overflow = true;
        c.pending.clear();
        return;
    }
    c.pending += line;
}

// Runs on whichever thread reports the event, the server's own included when execute announces a
// snapshot, so the caller must not hold mu.
void tell(void* ctx, const board_event& e) {
    auto& s = *static_cast<control_server*>(ctx);
    const uint32_t bit = 1u << unsigned(e.kind);
    std::lock_guard lock(s.mu);
    if (s.closed) return;
    bool woke = false;
    std::string line;
    for (const auto& c : s.clients) {
        if (!(c->wanted & bit) || c->closing) continue;
        // Looks at what already waits, not at the new line, so the queue may pass the limit by one
        // event. With 1048575 bytes waiting the event still goes in; with 1048576 it is counted as
        // dropped.
        if (c->pending.size() + c->sending_bytes >= CONTROL_EVENT_QUEUE_BYTES) {
            c->dropped++;
            continue;
        }
        // The server, once woken, sends all that waits: one wake-up for
        // what comes before it gets there.
        woke |= c->pending.empty();
        // The count goes out with the first event that fits again and then starts over. That line
        // is this client's own, while the plain one below is built once and shared by the others.
        if (c->dropped) {
            c->pending += control_event(e, c->dropped);
            c->dropped = 0;
        } else {
            if (line.empty()) line = control_event(e, 0);
            c->pending += line;
        }
    }
    if (woke) wake(s);
}

// Only records the point; the reply is left to until_done on the server thread. That also covers a
// point reached before execute has noted until_client, since the same thread does both in turn.
void reached(void* server, const until_point& at) {
    auto& s = *static_cast<control_server*>(server);
    std::lock_guard lock(s.mu);
    s.until_reached = true;
    s.until_at = at;
    wake(s);
}

uint32_t bits_of(const json& names) {
    uint32_t bits = 0;
    // check_arg has let through only names that have a row, so the pointer is not tested. A name
    // given twice sets the same bit again.
    for (const json& n : names)
        bits |= 1u << unsigned(control_event_find(n.get_ref<const std::string&>())->kind);
    return bits;
}

json names_of(uint32_t bits) {
    json names = json::array();
    for (const control_event_row& row : control_event_table())
        if (bits & (1u << unsigned(row.kind))) names.push_back(row.name);
    return names;
}

int64_t integer_arg(const json& args, const char* name) {
    // 0 stands for an argument that was not given; run_until therefore asks contains() to tell an
    // explicit 0 apart and refuse it.
    const auto it = args.find(name);
    return it == args.end() ? 0 : it->get<int64_t>();
}

// Runs a request that passed the table's checks.
void execute(control_server& s, client& c, const control_request& r) {
    const board_face& face = s.face;
    board_controls& controls = *s.controls;
    const json& args = r.arguments;
    auto ok = [&](const json& value) { queue(s, c, control_return(value, r.id)); };
    auto fail = [&](const std::string& why) {
        queue(s, c, control_error(ERROR_GENERIC, why, r.id));
    };
    switch (r.command->id) {
        case control_command::query_status:
            return ok(control_status(face, controls));
        case control_command::query_settings:
            return ok(control_settings(controls));
        case control_command::pause:
            face.set_paused(face.ctx, true);
            return ok(json::object());
        case control_command::resume:
            controls.release_until(controls.ctx);
            face.set_paused(face.ctx, false);
            return ok(json::object());
        case control_command::run_until: {
            if (s.until_client) return fail("another client's run-until is under way");
            const int64_t t = integer_arg(args, "time_ns");
            const int64_t picture = integer_arg(args, "picture");
            if (args.contains("time_ns") && t == 0) return fail("time_ns must be above 0");
            if (args.contains("picture") && picture == 0) return fail("picture must be above 0");
            const std::string why = controls.run_until(controls.ctx, t, uint64_t(picture));
            if (!why.empty()) return fail(why);
            // Noted only after the board has accepted it: a refused run-until must leave the
            // client free to send more. No reply is queued now; until_done sends it with the id
            // kept here.
            s.until_client = &c;
            s.until_id = r.id;
            c.waiting = true;
            return;
        }
        case control_command::snapshot: {
            std::string error;
            board_event shot;
            const std::string path = args["path"].get<std::string>();
            shot.file = path;
            const json done = control_snapshot(face, path, &shot, &error);
            if (done.is_null()) return fail(error);
            if (control_wants(*s.events, board_event_kind::snapshot)) tell(&s, shot);
            return ok(done);
        }
        case control_command::fault: {
            const bool set = args.contains("set");
            const std::string name = args[set ? "set" : "clear"].get<std::string>();
            const std::string why = controls.fault(controls.ctx, name, set);
            if (!why.empty()) return queue(s, c, control_error(ERROR_ARGUMENT, why, r.id));
            return ok({{"faults", controls.faults_on(controls.ctx)}});
        }
        case control_command::subscribe:
        case control_command::unsubscribe: {
            const uint32_t bits = bits_of(args["events"]);
            // Held over both the new mask and the reply, so no event of a newly wanted kind can
            // get ahead of the reply. The reply is appended directly because queue would lock the
            // same mutex again. It lists the whole subscription, not only the names in the
            // request.
            std::lock_guard lock(s.mu);
            c.wanted =
                r.command->id == control_command::subscribe ? c.wanted | bits : c.wanted & ~bits;
            update_wanted(s);
            c.pending += control_return({{"events", names_of(c.wanted)}}, r.id);
            return;
        }
        case control_command::stop:
            // Queued before the board is told, so the reply is already waiting when the end of the
            // run has finish send what is left.
            ok(json::object());
            controls.stop(controls.ctx);
            return;
    }
}

// The whole lines in a client's input, while it has no run-until under way.
void take_lines(control_server& s, client& c) {
    // A run-until stops the loop with later lines still in `in`; until_done calls again to take
    // them up in order.
    while (!c.waiting && !c.closing) {
        const size_t nl = c.in.find('\n');
        // Without a newline the input waits for more, up to the limit. A newline found past the
        // limit is refused the same way: nl is then above 65536 and `in` is longer still, so the
        // inner test holds too.
        if (nl == std::string::npos || nl > CONTROL_LINE_MAX) {
            if (c.in.size() > CONTROL_LINE_MAX) {
                queue(s, c,
                      control_error(ERROR_PARSE,
                                    "line longer than " + std::to_string(CONTROL_LINE_MAX) +
                                        " bytes; closing the connection",
                                    nullptr));
                c.closing = true;
                c.in.clear();
            }
            return;
        }
        std::string_view line(c.in.data(), nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            const control_request r = control_parse(line);
            if (!r.error_class.empty()) {
                queue(s, c, control_error(r.error_class, r.error, r.id));
            } else {
                // The table's checks let nothing through that a command
                // cannot read; should one slip, the client hears of it and
                // the board goes on.
                try {
                    execute(s, c, r);
                } catch (const nlohmann::json::exception& e) {
                    queue(s, c, control_error(ERROR_GENERIC, e.what(), r.id));
                }
            }
        }
        // Erased last, because `line` is a view into this buffer.
        c.in.erase(0, nl + 1);
    }
}

// Reads what the client sent; false when it is gone.
bool read_from(control_server& s, client& c) {
    char buf[16384];
    for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c.in.append(buf, size_t(n));
            // Bounds what one client can make the server hold. From an empty buffer with full
            // reads, eight make 131072 bytes, which is not yet over, and the ninth makes 147456
            // and stops; the rest stays in the socket.
            if (c.in.size() > 2 * CONTROL_LINE_MAX) break;
            continue;
        }
        if (n == 0) {
            c.eof = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return false;
    }
    take_lines(s, c);
    // With a run-until under way the connection stays open for its reply; until_done makes this
    // check again.
    if (c.eof && !c.waiting) c.closing = true;
    return true;
}

bool has_output(control_server& s, client& c) {
    if (!c.sending.empty()) return true;
    std::lock_guard lock(s.mu);
    return !c.pending.empty();
}

// Sends what it can without waiting; false when the client is gone.
bool write_to(control_server& s, client& c) {
    for (;;) {
        if (c.sending.empty()) {
            // The swap takes all that waits in one step, so the lock is not held during send and
            // the board's threads can queue meanwhile.
            std::lock_guard lock(s.mu);
            c.sending.swap(c.pending);
            c.sending_bytes = c.sending.size();
            if (c.sending.empty()) return true;
        }
        const ssize_t n =
            send(c.fd, c.sending.data(), c.sending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full socket buffer is no failure: the rest stays in `sending` and poll is asked
            // for POLLOUT.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c.sending.erase(0, size_t(n));
        std::lock_guard lock(s.mu);
        c.sending_bytes = c.sending.size();
    }
}

void drop_client(control_server& s, client* c) {
    // With its client gone the run-until gets no reply: until_done finds null and returns.
    if (s.until_client == c) s.until_client = nullptr;
    close(c->fd);
    std::lock_guard lock(s.mu);
    std::erase_if(s.clients, [&](const auto& p) { return p.get() == c; });
    update_wanted(s);
}

void accept_clients(control_server& s) {
    for (;;) {
        const int fd = accept4(s.listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        size_t count;
        {
            std::lock_guard lock(s.mu);
            count = s.clients.size();
        }
        if (count >= CONTROL_CLIENTS_MAX) {
            const std::string line = control_error(
                ERROR_GENERIC,
                "too many clients (" + std::to_string(CONTROL_CLIENTS_MAX) + "); closing", nullptr);
            if (send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
            }
            close(fd);
            continue;
        }
        auto c = std::make_unique<client>();
        c->fd = fd;
        // Set before the client is in the list, so no lock is needed and no event can precede the
        // greeting.
        c->pending = control_greeting(
            FLOAT_VERSION, s.face.settings.pace == board_pace::fast ? "fast" : "realtime");
        std::lock_guard lock(s.mu);
        s.clients.push_back(std::move(c));
    }
}

// The run-until under way reached its point: its client gets the reply
// and its later requests are taken.
void until_done(control_server& s) {
    until_point at;
    {
        std::lock_guard lock(s.mu);
        if (!s.until_reached) return;
        s.until_reached = false;
        at = s.until_at;
    }
    client* c = s.until_client;
    s.until_client = nullptr;
    if (!c) return;
    c->waiting = false;
    queue(s, *c, control_return({{"time_ns", at.time_ns}, {"picture", at.picture}}, s.until_id));
    // Requests already read behind the run-until were held in `in`. One of them may be another
    // run-until, hence the second look at `waiting`.
    take_lines(s, *c);
    if (c->eof && !c->waiting) c->closing = true;
}

// A copy of the list, so that callers can drop clients while walking it. The pointers outlive the
// lock because only the thread running serve or finish removes clients.
std::vector<client*> clients_now(control_server& s) {
    std::lock_guard lock(s.mu);
    std::vector<client*> list;
    for (const auto& c : s.clients) list.push_back(c.get());
    return list;
}

// The end of the run: what clients have waiting goes out for a moment,
// then every connection and the socket go.
void finish(control_server& s) {
    if (client* c = s.until_client) {
        queue(s, *c, control_error(ERROR_GENERIC, "the run ended first", s.until_id));
        s.until_client = nullptr;
    }
    {
        std::lock_guard lock(s.mu);
        // From here tell returns at once, so the queues stop growing and can run empty.
        s.closed = true;
        s.events->wanted.store(0, std::memory_order_relaxed);
    }
    const int64_t until = monotonic_ns() + CLOSE_FLUSH_NS;
    for (;;) {
        std::vector<pollfd> fds;
        for (client* c : clients_now(s))
            if (!write_to(s, *c) || !has_output(s, *c))
                drop_client(s, c);
            else
                fds.push_back({c->fd, POLLOUT, 0});
        const int64_t left = until - monotonic_ns();
        if (fds.empty() || left <= 0) break;
        // Rounded up: with 400000 ns left the division gives 0, and a timeout of 0 would spin
        // until the deadline instead of sleeping 1 ms.
        poll(fds.data(), fds.size(), int(left / 1000000) + 1);
    }
    for (client* c : clients_now(s)) drop_client(s, c);
    close(s.listen_fd);
    struct stat st {};
    // Another run may have renamed its own socket onto the path by now; a different inode leaves
    // that one in place.
    if (lstat(s.path.c_str(), &st) == 0 && st.st_ino == s.inode) unlink(s.path.c_str());
}

void serve(control_server* sp) {
    control_server& s = *sp;
    std::vector<pollfd> fds;
    std::vector<client*> polled;
    while (!s.stopping.load()) {
        polled = clients_now(s);
        fds.assign({{s.listen_fd, POLLIN, 0}, {s.wake_fd, POLLIN, 0}});
        for (client* c : polled) {
            short want = 0;
            // After eof the socket would count as readable without end and poll would never sleep.
            // While a run-until is under way, new input is left in the socket.
            if (!c->waiting && !c->closing && !c->eof) want |= POLLIN;
            if (has_output(s, *c)) want |= POLLOUT;
            fds.push_back({c->fd, want, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t n;
            if (read(s.wake_fd, &n, sizeof n) < 0) {
            }
        }
        until_done(s);
        for (size_t i = 0; i < polled.size(); ++i) {
            client* c = polled[i];
            // The first two entries are the listening socket and the eventfd. `polled` and `fds`
            // match by index because new clients are accepted only after this loop.
            const short ev = fds[i + 2].revents;
            bool alive = true;
            if (ev & POLLIN) alive = read_from(s, *c);
            // poll reports hang-ups unasked. One that comes with input is left for read_from to
            // find, so the last requests are still taken.
            if (alive && (ev & (POLLHUP | POLLERR)) && !(ev & POLLIN)) alive = false;
            if (alive) alive = write_to(s, *c);
            if (alive && c->closing && (c->overflow || !has_output(s, *c))) alive = false;
            if (!alive) drop_client(s, c);
        }
        if (fds[0].revents & POLLIN) accept_clients(s);
    }
    finish(s);
}

}  // namespace

control_server* control_open(const std::string& path, const board_face& face,
                             board_controls& controls, control_events& events, std::string* error) {
    const int fd = control_listen(path, error);
    if (fd < 0) return nullptr;
    auto* s = new control_server;
    s->path = path;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) s->inode = st.st_ino;
    s->face = face;
    s->controls = &controls;
    s->events = &events;
    s->listen_fd = fd;
    s->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    controls.reached = reached;
    controls.server = s;
    events.ctx = s;
    events.tell = tell;
    return s;
}

void control_serve(control_server* s) {
    // A second call while the thread runs does nothing; assigning over a joinable std::thread
    // would end the process.
    if (s && !s->thread.joinable()) s->thread = std::thread(serve, s);
}

void control_close(control_server* s) {
    if (!s || s->joined.exchange(true)) return;
    // Set before the wake: a thread woken with `stopping` still false would go back to a poll
    // without timeout, and the join would not return.
    s->stopping.store(true);
    // A board refused before it was whole never served: the socket still
    // goes.
    if (!s->thread.joinable()) return finish(*s);
    wake(*s);
    s->thread.join();
}

void control_destroy(control_server* s) {
    if (!s) return;
    control_close(s);
    // Comes after control_close, since the thread polls this descriptor. `controls.server` and
    // `events.ctx` still point at s, so the board must make no more calls through them.
    close(s->wake_fd);
    delete s;
}

}  // namespace sim
