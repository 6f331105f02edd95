// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/control/control_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/capture/checksum.h"
#include "sim/capture/mixer_rows.h"
#include "sim/capture/png_file.h"

namespace sim {

using nlohmann::json;

namespace {

// A string rather than a JSON number, since readers that hold numbers as doubles lose precision
// above 2^53.
std::string hex64(uint64_t v) {
    char text[24];
    snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}

// The picture the board shows now, as the live window reads it.
board_picture picture_now(const board_face& face) {
    board_picture p;
    face.read_whole_picture(face.ctx, p);
    return p;
}

}  // namespace

// The figures and the picture come from two calls, so on a running board they may belong to
// slightly different moments.
json control_status(const board_face& face, const board_controls& controls) {
    const board_figures f = face.read_figures(face.ctx);
    const board_picture p = picture_now(face);
    // With a width of 0 the pixels are not touched, and the checksum reads as sixteen zeros after
    // the 0x.
    const uint64_t sum = p.width ? picture_checksum({p.pixels->data(), p.pixels->size()}) : 0;
    return {
        {"time_ns", f.board_ns},
        {"pace", face.settings.pace == board_pace::fast ? "fast" : "realtime"},
        {"paused", f.paused},
        {"pictures", f.pictures},
        {"sample_pairs", f.pairs},
        {"underruns", f.underruns},
        {"pass_gaps", f.pass_gaps},
        {"overruns", f.overruns},
        {"guest_errors", f.guest_errors},
        {"bus_errors", f.bus_errors},
        {"capture_errors", controls.capture_errors(controls.ctx)},
        {"dac_hz", f.dac_hz},
        {"x", mixer_layer_x(p.mix, 2)},
        {"y", mixer_layer_y(p.mix, 2)},
        {"frame", frame_reader_active(p.fr)},
        {"checksum", hex64(sum)},
    };
}

json control_settings(const board_controls& controls) {
    // Starting from an object makes empty settings come out as {} and not null; a key given twice
    // keeps its last value.
    json s = json::object();
    for (const auto& [key, value] : controls.settings) s[key] = value;
    return s;
}

// Returns null with *error set on failure; shot is filled only once the file is written, so it is
// to be read on success alone.
json control_snapshot(const board_face& face, const std::string& path, board_event* shot,
                      std::string* error) {
    const board_picture p = picture_now(face);
    const int64_t t_ns = face.board_time(face.ctx);
    const frame_view layer = p.layer2();
    // Cleared so that a failure that sets no errno is reported as an encoding failure, not with
    // some earlier call's error.
    errno = 0;
    if (!png_write_rows(path, MIX_OUT_WIDTH, MIX_OUT_HEIGHT,
                        [&](int y, uint8_t* row) { mixer_compose_row(p.mix, layer, y, row); })) {
        *error = "cannot write " + path + ": " + (errno ? strerror(errno) : "PNG encoding failed");
        return nullptr;
    }
    shot->kind = board_event_kind::snapshot;
    shot->t_ns = t_ns;
    shot->picture = p.pictures;
    return {{"path", path}, {"picture", p.pictures}, {"time_ns", t_ns}};
}

}  // namespace sim
