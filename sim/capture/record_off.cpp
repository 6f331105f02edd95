// SPDX-License-Identifier: GPL-2.0-or-later
// A build without libav (FLOAT_LIVE_VIEW=OFF, the board's cross build): no
// recordings; asking for one is refused.

#include "sim/capture/record.h"

namespace sim {

recorder* record_open(const std::string&, uint32_t, bool, capture_error_log*, std::string* error) {
    *error =
        "record=: this build of the virtual board cannot record (built with "
        "FLOAT_LIVE_VIEW=OFF)";
    return nullptr;
}

void record_picture(recorder&, const mixer&, const frame_view&, int64_t) {}
void record_sound(recorder&, const sample_pair*, size_t, uint32_t, int64_t) {}
void record_silence(recorder&, uint64_t, uint32_t, int64_t) {}
bool record_close(recorder*, std::string*) {
    return true;
}

}  // namespace sim
