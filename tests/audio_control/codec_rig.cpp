// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/audio_control/codec_rig.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <gtest/gtest.h>

#include "audio/audio_control.h"
#include "sim/board/settings.h"

namespace {

constexpr int64_t kBusNs = 200;  // one lightweight-bridge access, as on the board

}  // namespace

// Resets the models first, then hooks them to the bus, and sets the block pointers last, so the
// driver finds the hooks in place at its first access.
codec_rig::codec_rig(const std::string& fault) {
    sim::board_faults f;
    if (!fault.empty()) {
        const std::string list = "fault=" + fault;
        const sim::parsed_settings c = sim::parse_board_settings(list.c_str());
        // A fault text that does not parse fails the test here without ending it; the rig goes on
        // with the settings the parser returned.
        EXPECT_EQ(c.error, "") << fault;
        f = c.settings.fault;
    }
    sim::codec_reset(chip);
    sim::i2c_bus_reset(i2c, &chip, f.i2c_nack_from, f.i2c_nack_once);
    sim::i2c_master_reset(master, f.i2c_busy);
    // As oc_i2c_audio_init leaves the core.
    master.prescale_lo = 0x16;
    master.prescale_hi = 0;
    master.control = I2C_CTRL_ENABLE;

    // What the models set off: codec writes are recorded; a guest error is
    // a driver fault, which no test here expects.
    fx_.ctx = this;
    fx_.codec_written = [](void* ctx, const sim::codec_write& w, int64_t) {
        static_cast<codec_rig*>(ctx)->codec_written(w);
    };
    fx_.guest_error = [](void*, const sim::guest_error& e) {
        ADD_FAILURE() << "guest error: " << sim::guest_fault_text(e.fault) << " at offset "
                      << e.offset << (e.is_write ? " (write)" : " (read)");
    };
    bus.responder = [this](uint32_t phys) { return read(phys); };
    // The clock moves 200 ns before a write is passed on, so the master model sees the time after
    // the access. Loads only move the clock here; the responder answers them.
    bus.observer = [this](const bus_access& a) {
        now_ns += kBusNs;
        if (a.rw == 'W') write(a.addr, a.value);
    };
    oc_i2c_audio_addr = bus.block_at(I2C_PHYS);
    audio_addr = bus.block_at(FIFO_PHYS);
}

// The driver reaches the blocks through these globals, and the bus behind them goes away with the
// rig.
codec_rig::~codec_rig() {
    oc_i2c_audio_addr = nullptr;
    audio_addr = nullptr;
}

void codec_rig::set_register(unsigned reg, unsigned value) {
    sim::codec_write_register(chip, reg, uint16_t(value));
}

// Counts from the log, so the stop after a refused byte counts too.
int codec_rig::stops() const {
    return int(std::count_if(bus.log.begin(), bus.log.end(), [](const bus_access& a) {
        return a.rw == 'W' && a.addr == I2C_CMD_PHYS && (a.value & I2C_CMD_STOP);
    }));
}

void codec_rig::add_event(const std::string& item) {
    events_ += (events_.empty() ? "" : " ") + item;
}

uint32_t codec_rig::read(uint32_t phys) {
    // Loads outside the I2C master's registers, the FIFO block's among them, give 0 and leave the
    // model alone.
    if (phys < I2C_PHYS || phys >= I2C_PHYS + 4 * I2C_REG_WORDS) return 0;
    const unsigned word = (phys - I2C_PHYS) / 4;
    const uint32_t v = sim::i2c_master_read(master, word, now_ns, fx_);
    // This load still returns the busy bit, but the clock jumps to the end of the transfer, so the
    // next load can find it over. INT64_MAX means no end is known; the clock must not take that
    // value, or the next addition would overflow.
    if (word == I2C_CMD_SR && (v & I2C_SR_TIP)) {
        const int64_t done = sim::i2c_master_done_ns(master);
        if (done != INT64_MAX) now_ns = std::max(now_ns, done);
    }
    return v;
}

void codec_rig::write(uint32_t phys, uint32_t value) {
    // The FIFO lies outside the I2C range, so its clear has to be recorded before the range check
    // returns.
    if (phys == FIFO_CLEAR_PHYS && (value & 1)) add_event("clear");
    if (phys < I2C_PHYS || phys >= I2C_PHYS + 4 * I2C_REG_WORDS) return;
    const unsigned word = (phys - I2C_PHYS) / 4;
    // Set before the model gets the command, so the transfer this command starts is already a
    // stuck one.
    if (word == I2C_CMD_SR && (value & I2C_CMD_READ) && busy_on_read) master.stuck_busy = true;
    sim::i2c_master_write(master, i2c, word, value, now_ns, fx_);
}

void codec_rig::codec_written(const sim::codec_write& w) {
    writes_.push_back({w.reg, w.value});
    char item[32];
    // Register 9 with value 1 becomes "9=0x001".
    snprintf(item, sizeof item, "%u=0x%03X", unsigned(w.reg), unsigned(w.value));
    add_event(item);
}

// The byte is stored before the command that sends it, so the last one is kept until a write
// command comes: 0x34 and then a start-and-write command give "S 34".
std::string i2c_traffic(const std::vector<bus_access>& log) {
    std::string out;
    uint32_t tx = 0;
    auto add = [&out](const std::string& item) {
        if (!out.empty()) out += ' ';
        out += item;
    };
    for (const auto& a : log) {
        if (a.rw != 'W') continue;
        if (a.addr == I2C_TXRX_PHYS) tx = a.value;
        if (a.addr != I2C_CMD_PHYS) continue;
        if (a.value & I2C_CMD_START) add("S");
        if (a.value & I2C_CMD_WRITE) {
            char hex[8];
            snprintf(hex, sizeof hex, "%02X", tx);
            add(hex);
        }
        if (a.value & I2C_CMD_READ) add(a.value & I2C_CMD_NACK ? "rdN" : "rd");
        if (a.value & I2C_CMD_STOP) add("P");
    }
    return out;
}

// Commands and status share one address; the direction tells them apart.
size_t status_loads(const std::vector<bus_access>& log) {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const bus_access& a) {
        return a.rw == 'R' && a.addr == I2C_CMD_PHYS;
    }));
}
