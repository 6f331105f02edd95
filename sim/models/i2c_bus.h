// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The I2C bus between the FPGA's master and the codec, the only device on
// it. Bytes the master writes are counted so that a fault can make the codec
// stop acknowledging from a given byte on, or miss a single byte.

#include <cstdint>

#include "sim/models/codec.h"

namespace sim {

struct i2c_bus {
    codec* device = nullptr;
    uint8_t device_address = CODEC_I2C_ADDR;
    uint64_t nack_from = 0;  // 0: always acknowledge
    uint64_t nack_once = 0;  // this byte alone is not acknowledged; 0: none
    bool held = false;       // between a start and a stop
    bool expect_address = false;
    bool selected = false;  // the codec was addressed
    bool reading = false;
    uint64_t bytes_written = 0;
};

void i2c_bus_reset(i2c_bus& b, codec* device, uint64_t nack_from, uint64_t nack_once = 0);
void i2c_bus_start(i2c_bus& b);
void i2c_bus_stop(i2c_bus& b);
// A byte the master writes at board time `now`; true when it is acknowledged.
bool i2c_bus_write(i2c_bus& b, uint8_t byte, int64_t now, const model_effects& fx);
// The master reads a byte; nobody driving the bus reads as 0xFF.
uint8_t i2c_bus_read(i2c_bus& b);

}  // namespace sim
