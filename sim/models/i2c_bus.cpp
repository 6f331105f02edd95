// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/i2c_bus.h"

namespace sim {

void i2c_bus_reset(i2c_bus& b, codec* device, uint64_t nack_from, uint64_t nack_once) {
    // This overwrites the whole bus, so the device and the fault settings must be assigned after
    // it.
    b = i2c_bus{};
    b.device = device;
    b.nack_from = nack_from;
    b.nack_once = nack_once;
}

void i2c_bus_start(i2c_bus& b) {
    b.held = true;
    b.expect_address = true;
    b.selected = false;
}

void i2c_bus_stop(i2c_bus& b) {
    b.held = false;
    b.expect_address = false;
    b.selected = false;
}

bool i2c_bus_write(i2c_bus& b, uint8_t byte, int64_t now, const model_effects& fx) {
    b.bytes_written++;
    // The count already includes this byte, address bytes too: `nack_from` 3 refuses bytes 3, 4
    // and on, `nack_once` 3 only byte 3.
    const bool deaf = (b.nack_from != 0 && b.bytes_written >= b.nack_from) ||
                      (b.nack_once != 0 && b.bytes_written == b.nack_once);
    if (b.expect_address) {
        b.expect_address = false;
        // Byte 0x35 splits into address 0x1A and a read. Without a match, later data bytes are
        // refused until a new start.
        b.selected = !deaf && b.device && (byte >> 1) == b.device_address;
        b.reading = (byte & 1) != 0;
        if (b.selected) codec_i2c_start(*b.device, b.reading);
        if (!b.selected) fx.i2c_nacked(fx.ctx, b.bytes_written, true, now);
        return b.selected;
    }
    if (!b.selected || b.reading || deaf) {
        fx.i2c_nacked(fx.ctx, b.bytes_written, false, now);
        return false;
    }
    // The byte is acknowledged even when the codec rejects the register; that goes out through
    // `guest_error` instead.
    codec_i2c_write(*b.device, byte, now, fx);
    return true;
}

uint8_t i2c_bus_read(i2c_bus& b) {
    if (!b.selected || !b.reading) return 0xFF;
    return codec_i2c_read(*b.device);
}

}  // namespace sim
