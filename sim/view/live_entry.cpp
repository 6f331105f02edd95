// SPDX-License-Identifier: GPL-2.0-or-later
// The live module's entry point: the table of its routines, for the virtual
// board that loaded it.

#include "sim/view/live_module.h"

extern "C" __attribute__((visibility("default"))) const sim::live_module_ops* float_live_module() {
    using namespace sim;
    static const live_module_ops ops{module_stamp{}, live_sdl_open, live_sdl_stop, live_sdl_free,
                                     live_sdl_sound};
    return &ops;
}
