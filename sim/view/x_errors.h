// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// X errors, taken from Xlib. Its own handler ends the process (exit 1 from
// whichever thread reads the error) on errors the live window cannot help:
// a window destroyed from outside (XInput2 then selects on a window that is
// gone), or SDL's wake-up message to its own window reaching the server
// after the window was closed, which Xlib reports while SDL closes its
// second connection. Here an error is noted and the live thread ends the
// run as the window's close does, with its captures whole.

#include <string>

namespace sim {

// Installed before SDL's video starts, so that SDL's handler hands errors
// on to these and SDL puts them back when it ends. `display_lost` is called
// on the thread that lost the display, before Xlib ends the process there.
void x_errors_install(void (*display_lost)(void* ctx), void* ctx);
// The first X error since the install, as a line of text; false while
// there has been none.
bool x_error_seen(std::string* what);

}  // namespace sim
