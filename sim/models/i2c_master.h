// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// I2C master model (the OpenCores I2C core's register set): prescaler,
// control, transmit/receive, command/status. A command moves one byte on the
// bus in nine bus clocks; its status shows the transfer in progress until
// then. Only an enabled core transfers.

#include <array>
#include <cstdint>

#include "hw/i2c_regs.h"
#include "sim/models/block_ops.h"
#include "sim/models/i2c_bus.h"
#include "sim/models/reg_map.h"

namespace sim {

// The FPGA clock the core runs from. The bus clock is
// clock / (5 * (prescale + 1)): the driver's prescale 0x16 gives 434.8 kHz,
// so one byte takes 20.7 us.
inline constexpr uint64_t I2C_CORE_CLOCK_HZ = 50000000;

inline constexpr uint32_t I2C_SR_IF = 0x01;  // a transfer has completed

inline constexpr auto I2C_ACCESS = reg_map_of<I2C_REG_WORDS>(I2C_WORD_ROWS);
inline constexpr reg_block I2C_REGS = {"i2c", I2C_ACCESS};

// The core's reset values: the slowest bus clock, the core disabled.
inline constexpr uint8_t I2C_RESET_PRESCALE = 0xFF;

struct i2c_master {
    uint8_t prescale_lo = I2C_RESET_PRESCALE;
    uint8_t prescale_hi = I2C_RESET_PRESCALE;
    uint8_t control = 0;
    uint8_t tx = 0;
    uint8_t rx = 0;
    bool rx_nack = false;
    bool transferred = false;
    int64_t done_ns = 0;      // the transfer in progress ends
    bool stuck_busy = false;  // fault: the transfer bit stays set
    uint64_t commands = 0;
    i2c_bus* bus = nullptr;  // the bus it drives on the board (its ops use it)
};

// The bus it drives stays wired.
void i2c_master_reset(i2c_master& m, bool stuck_busy);
uint32_t i2c_master_read(const i2c_master& m, unsigned word, int64_t now, const model_effects& fx);
// A command moves a byte on `bus`; what it sets off there goes to `fx`.
void i2c_master_write(i2c_master& m, i2c_bus& bus, unsigned word, uint32_t value, int64_t now,
                      const model_effects& fx);

bool i2c_master_busy(const i2c_master& m, int64_t now);
// When the transfer in progress ends; INT64_MAX when it never will.
int64_t i2c_master_done_ns(const i2c_master& m);
int64_t i2c_bus_clock_ns(const i2c_master& m);

// On the bus, driving m.bus. A status read that finds a transfer in
// progress holds the thread until it ends.
block_answer i2c_master_block_read(i2c_master& m, unsigned word, int64_t now,
                                   const model_effects& fx);
inline constexpr block_ops<i2c_master> I2C_MASTER_OPS = {
    i2c_master_block_read,
    [](i2c_master& m, unsigned word, uint32_t value, int64_t now, const model_effects& fx) {
        i2c_master_write(m, *m.bus, word, value, now, fx);
    },
};

}  // namespace sim
