// SPDX-License-Identifier: GPL-2.0-or-later
// The recording module's entry point: the table of its routines, for the
// virtual board that loaded it.

#include "sim/view/live_module.h"

extern "C" __attribute__((visibility("default"))) const sim::record_module_ops*
float_record_module() {
    using namespace sim;
    static const record_module_ops ops{module_stamp{}, record_open,    record_picture,
                                       record_sound,   record_silence, record_close};
    return &ops;
}
