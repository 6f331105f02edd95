// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The I2C master, the I2C bus and the codec of the virtual board, driven by
// the driver through a recording bus: every access is logged in order (and
// may be scripted, to hold the status word or answer a read), and the others
// go to the master model, which moves bytes over the bus model to the codec
// model. The master starts as the driver's set-up leaves it (prescaler 0x16,
// enabled). Board time moves by one bus access per access and, as on the
// board in fast pace, a status load that sees a transfer in progress waits
// for its end.

#include <cstdint>
#include <string>
#include <vector>

#include "hw/fifo_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memory_map.h"
#include "sim/models/codec.h"
#include "sim/models/effects.h"
#include "sim/models/i2c_bus.h"
#include "sim/models/i2c_master.h"
#include "tests/support/recording_bus.h"

inline constexpr uint32_t I2C_PHYS = OC_I2C_AUDIO_PHYS;
inline constexpr uint32_t FIFO_PHYS = AUDIO_FIFO_PHYS;
inline constexpr uint32_t I2C_TXRX_PHYS = I2C_PHYS + 4 * I2C_TXRX;
inline constexpr uint32_t I2C_CMD_PHYS = I2C_PHYS + 4 * I2C_CMD_SR;
inline constexpr uint32_t FIFO_CLEAR_PHYS = FIFO_PHYS + 4 * FIFO_CLEAR;

struct codec_write {
    int reg;
    int value;
    bool operator==(const codec_write&) const = default;
};

struct codec_rig {
    recording_bus bus;
    sim::i2c_master master;
    sim::i2c_bus i2c;
    sim::codec chip;
    int64_t now_ns = 0;
    // A read command leaves the master's transfer bit set for good.
    bool busy_on_read = false;

    // `fault` as the board takes it (FLOAT_BOARD's fault=): "i2c-nack",
    // "i2c-nack@N", "i2c-nack-once@N", "i2c-busy", or none.
    explicit codec_rig(const std::string& fault = "");
    // Installs the block pointers of both audio blocks; clears them on
    // destruction.
    ~codec_rig();
    codec_rig(const codec_rig&) = delete;
    codec_rig& operator=(const codec_rig&) = delete;

    // The codec stops acknowledging from written byte `n` on (1-based), or
    // misses byte `n` alone.
    void nack_from(uint64_t n) { i2c.nack_from = n; }
    void nack_once(uint64_t n) { i2c.nack_once = n; }
    // The master's transfer bit stays set, or is free again.
    void stuck_busy(bool on) { master.stuck_busy = on; }

    // A codec register set as if written over the bus earlier.
    void set_register(unsigned reg, unsigned value);

    const std::vector<codec_write>& writes() const { return writes_; }
    uint16_t reg(unsigned r) const { return chip.regs.at(r); }
    // Bytes written on the bus, and stop commands given.
    uint64_t bytes_written() const { return i2c.bytes_written; }
    int stops() const;
    // The codec writes and FIFO clears in order, as the board's events.csv
    // has them: "reg=value" (value in "0x%03X") and "clear" items.
    std::string events() const { return events_; }

   private:
    uint32_t read(uint32_t phys);
    void write(uint32_t phys, uint32_t value);
    void add_event(const std::string& item);
    void codec_written(const sim::codec_write& w);

    sim::model_effects fx_;
    std::vector<codec_write> writes_;
    std::string events_;
};

// The bus traffic of a log as text: "S" start, a written byte in hex, "rd" /
// "rdN" a read with acknowledge / not-acknowledge, "P" stop; e.g.
// "S 34 1E 00 P".
std::string i2c_traffic(const std::vector<bus_access>& log);

// Number of status loads in a log.
size_t status_loads(const std::vector<bus_access>& log);
