// SPDX-License-Identifier: GPL-2.0-or-later
// shown.bgr0 (frames=1) as a capture: every picture shown, whole pictures
// only, also after a hard kill (frames_file.h).

#include <cerrno>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

namespace {

bool open(virtual_board& b, std::string* path) {
    if (!b.settings.frames) return true;
    *path = b.settings.out + "/" + FRAMES_FILE;
    return frames_open(b.video.frames, *path);
}

void select(virtual_board& b, const frame_select& s, const frame_view& frame, uint64_t) {
    frames_file& f = b.video.frames;
    if (s.start_frame || !frames_is_open(f) || !frame.pixels) return;
    if (!frames_write(f, static_cast<const uint8_t*>(frame.pixels), frame.bytes()))
        capture_failed(b.capture_errors, FRAMES_FILE, errno);
}

void finish(virtual_board& b, const capture_end&) {
    if (!frames_close(b.video.frames)) capture_failed(b.capture_errors, FRAMES_FILE, errno);
}

}  // namespace

extern const capture_unit frames_capture = {
    .name = "frames", .open = open, .select = select, .finish = finish};

}  // namespace sim
