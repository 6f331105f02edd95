// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/models/i2c_master.h"

#include <algorithm>
#include <climits>

namespace sim {

namespace {

// Bus time is counted in whole bus clocks. A start adds none of its own, so a start with a byte
// still lasts nine.
constexpr int64_t kClocksPerByte = 9;  // eight data bits and the acknowledge
constexpr int64_t kClocksPerStop = 1;

bool enabled(const i2c_master& m) {
    return (m.control & I2C_CTRL_ENABLE) != 0;
}

int64_t duration_ns(const i2c_master& m, uint32_t cmd) {
    // At prescale 0x16 a byte takes 9 * 2300 = 20700 ns and a lone stop 2300 ns.
    const int64_t clocks = (cmd & (I2C_CMD_WRITE | I2C_CMD_READ)) ? kClocksPerByte : kClocksPerStop;
    return clocks * i2c_bus_clock_ns(m);
}

// Start, byte, stop: the order a command's bits act on the bus.
void run_command(i2c_master& m, i2c_bus& bus, uint32_t cmd, int64_t now, const model_effects& fx) {
    if (cmd & I2C_CMD_START) i2c_bus_start(bus);
    // Write wins when both bits are set. A read leaves rx_nack alone, so status keeps showing the
    // answer to the last written byte.
    if (cmd & I2C_CMD_WRITE)
        m.rx_nack = !i2c_bus_write(bus, m.tx, now, fx);
    else if (cmd & I2C_CMD_READ)
        m.rx = i2c_bus_read(bus);
    if (cmd & I2C_CMD_STOP) i2c_bus_stop(bus);
}

void command(i2c_master& m, i2c_bus& bus, uint32_t cmd, int64_t now, const model_effects& fx) {
    // A disabled core drops the command: nothing reaches the bus and done_ns stays put.
    if (!enabled(m)) return;
    if ((cmd & (I2C_CMD_START | I2C_CMD_STOP | I2C_CMD_WRITE | I2C_CMD_READ)) == 0) return;
    m.commands++;
    // A command given while a transfer is in progress follows it.
    const int64_t begin = std::max(now, m.done_ns);
    // Given at 1000 with done_ns at 5000, a 20700 ns byte ends at 25700. The bus itself acts at
    // once, at `now`; only the end of the busy time is put off.
    m.done_ns = begin + duration_ns(m, cmd);
    m.transferred = true;
    run_command(m, bus, cmd, now, fx);
}

// TIP and IF exclude each other, and IF needs at least one command since reset, so a fresh core
// shows neither.
uint32_t status(const i2c_master& m, int64_t now) {
    uint32_t sr = 0;
    if (m.rx_nack) sr |= I2C_SR_RXNACK;
    if (i2c_master_busy(m, now))
        sr |= I2C_SR_TIP;
    else if (m.transferred)
        sr |= I2C_SR_IF;
    return sr;
}

}  // namespace

void i2c_master_reset(i2c_master& m, bool stuck_busy) {
    // The assignment below clears every field, the bus pointer included, so it is kept aside and
    // put back.
    i2c_bus* bus = m.bus;
    m = i2c_master{};
    m.stuck_busy = stuck_busy;
    m.bus = bus;
}

int64_t i2c_bus_clock_ns(const i2c_master& m) {
    // Widened before the shift and multiplied before the division. Prescale 0x16 gives 5 * 23 *
    // 1e9 / 50e6 = 2300 ns; the reset value 0xFFFF gives 6553600 ns.
    const uint64_t prescale = (uint64_t(m.prescale_hi) << 8) | m.prescale_lo;
    return int64_t(5 * (prescale + 1) * 1000000000ull / I2C_CORE_CLOCK_HZ);
}

bool i2c_master_busy(const i2c_master& m, int64_t now) {
    // The end is exclusive: at done_ns itself the transfer is over.
    return m.stuck_busy || now < m.done_ns;
}

int64_t i2c_master_done_ns(const i2c_master& m) {
    return m.stuck_busy ? INT64_MAX : m.done_ns;
}

uint32_t i2c_master_read(const i2c_master& m, unsigned word, int64_t now, const model_effects& fx) {
    if (!access_ok(fx, I2C_REGS, word, false)) return 0;
    switch (word) {
        case I2C_PRESCALE_LO:
            return m.prescale_lo;
        case I2C_PRESCALE_HI:
            return m.prescale_hi;
        case I2C_CONTROL:
            return m.control;
        case I2C_TXRX:
            return m.rx;
        case I2C_CMD_SR:
            return status(m, now);
        default:
            return 0;
    }
}

void i2c_master_write(i2c_master& m, i2c_bus& bus, unsigned word, uint32_t value, int64_t now,
                      const model_effects& fx) {
    if (!access_ok(fx, I2C_REGS, word, true, value)) return;
    const uint8_t byte = uint8_t(value & 0xFF);
    switch (word) {
        case I2C_PRESCALE_LO:
            m.prescale_lo = byte;
            return;
        case I2C_PRESCALE_HI:
            m.prescale_hi = byte;
            return;
        case I2C_CONTROL:
            m.control = byte;
            return;
        case I2C_TXRX:
            // Only latched here; the byte goes out with a later command that has the write bit.
            m.tx = byte;
            return;
        case I2C_CMD_SR:
            command(m, bus, byte, now, fx);
            return;
    }
}

block_answer i2c_master_block_read(i2c_master& m, unsigned word, int64_t now,
                                   const model_effects& fx) {
    const uint32_t v = i2c_master_read(m, word, now, fx);
    // The answer carries the status as it stands at `now` along with the time the transfer ends,
    // INT64_MAX when the core is stuck busy.
    if (word == I2C_CMD_SR && (v & I2C_SR_TIP)) return {v, i2c_master_done_ns(m)};
    return {v};
}

}  // namespace sim
