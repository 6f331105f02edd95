// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/effects.h"

namespace sim {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// fault added without a text. The final return serves values outside the enumeration.
const char* guest_fault_text(guest_fault f) {
    switch (f) {
        case guest_fault::write_only:
            return "read of a write-only word";
        case guest_fault::read_only:
            return "write to a read-only word";
        case guest_fault::unused:
            return "access to an unused word";
        case guest_fault::outside:
            return "access outside the block's registers";
        case guest_fault::no_register:
            return "write to a register the codec does not have";
    }
    return "guest error";
}

}  // namespace sim
