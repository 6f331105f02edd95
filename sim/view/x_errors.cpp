// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/x_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace sim {

namespace {

std::atomic<void (*)(void*)> lost_call{nullptr};
std::atomic<void*> lost_ctx{nullptr};
std::atomic<unsigned> errors{0};
std::atomic<bool> first_written{false};
char first[320];

// Neither asks the server anything nor waits: Xlib calls it in the middle
// of reading the connection, on any thread that reads it. The texts come
// from Xlib's local error database.
int on_error(Display* d, XErrorEvent* e) {
    if (errors.fetch_add(1) != 0) return 0;
    char text[128] = "", request[64] = "", number[16];
    XGetErrorText(d, e->error_code, text, sizeof text);
    snprintf(number, sizeof number, "%d", e->request_code);
    // Core requests have names; an extension's major code is only a number.
    XGetErrorDatabaseText(d, "XRequest", number, "", request, sizeof request);
    snprintf(first, sizeof first, "%s, request %s%s%d.%d, resource 0x%lx", text, request,
             *request ? " " : "", e->request_code, e->minor_code, e->resourceid);
    first_written.store(true, std::memory_order_release);
    return 0;
}

// The server is gone: Xlib ends the process once this returns, which
// finishes the run on this thread.
int on_io_error(Display*) {
    if (auto* call = lost_call.load()) call(lost_ctx.load());
    return 0;
}

}  // namespace

void x_errors_install(void (*display_lost)(void*), void* ctx) {
    lost_ctx.store(ctx);
    lost_call.store(display_lost);
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

bool x_error_seen(std::string* what) {
    if (!first_written.load(std::memory_order_acquire)) return false;
    *what = first;
    return true;
}

}  // namespace sim
