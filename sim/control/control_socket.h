// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The control socket's file: a Unix stream socket that only its owner may
// reach. A socket left by a run that was killed is taken over; anything
// else at the path is refused before the run starts.

#include <string>

namespace sim {

// Empty, or why `path` cannot be the control socket (for a one-line
// refusal before anything is made).
std::string control_path_problem(const std::string& path);

// Listens at `path` (mode 0600, non-blocking, close-on-exec), replacing a
// socket nobody listens on. -1 and `error` set on failure.
int control_listen(const std::string& path, std::string* error);

}  // namespace sim
