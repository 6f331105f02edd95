// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A virtual board in the test's own process: made from settings, installed
// behind the hw/ seam, with both windows mapped the way the programs map
// them.

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "hw/fifo_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memdev.h"
#include "hw/memory_map.h"
#include "hw/reg.h"
#include "sim/board/virtual_board.h"
#include "tests/support/process.h"

struct board_rig {
    std::string dir;
    sim::virtual_board* b = nullptr;
    int fd = -1;
    void* regs = MAP_FAILED;
    void* axi = MAP_FAILED;

    explicit board_rig(const std::string& extra = "", bool map = true) {
        dir = make_temp_dir("sim");
        // The rig's own settings, less those `extra` gives (a key is given
        // once).
        std::string list = extra;
        for (const std::string& own :
             {std::string("pace=fast"), std::string("quiet=1"), "out=" + dir}) {
            const std::string key = own.substr(0, own.find('=') + 1);
            if (("," + extra).find("," + key) == std::string::npos)
                list = own + (list.empty() ? "" : "," + list);
        }
        const sim::parsed_settings c = sim::parse_board_settings(list.c_str());
        EXPECT_EQ(c.error, "");
        std::string error;
        b = sim::board_create(c.settings, &error);
        EXPECT_NE(b, nullptr) << error;
        if (!b) return;
        sim::board_install(*b);
        if (!map) return;
        fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
        regs = hw_mmap(nullptr, HW_REGS_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, fd, HW_REGS_BASE);
        axi = hw_mmap(nullptr, AXI_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, fd, AXI_BASE);
        EXPECT_NE(regs, MAP_FAILED);
        EXPECT_NE(axi, MAP_FAILED);
    }
    ~board_rig() { sim::board_destroy(b); }
    board_rig(const board_rig&) = delete;
    board_rig& operator=(const board_rig&) = delete;

    volatile uint32_t* block(uint32_t phys) const {
        return reinterpret_cast<volatile uint32_t*>(static_cast<char*>(regs) +
                                                    (phys - HW_REGS_BASE));
    }
    uint8_t* memory(uint32_t offset) const { return static_cast<uint8_t*>(axi) + offset; }
    int64_t now() const { return sim::clock_now(b->clock, sim::clock_self(b->clock)); }
    void finish(sim::run_end end = sim::run_end::program, int status = 0) {
        sim::board_finish(*b, end, status);
    }
    std::string file(const std::string& name) const { return read_file(dir + "/" + name); }

    // A codec register written over the I2C master, polling as a driver does.
    void codec_write(unsigned reg, unsigned value) const {
        volatile uint32_t* i2c = block(OC_I2C_AUDIO_PHYS);
        auto send = [&](uint32_t byte, uint32_t cmd) {
            reg_write(i2c, I2C_TXRX, byte);
            reg_write(i2c, I2C_CMD_SR, cmd);
            while (reg_read(i2c, I2C_CMD_SR) & I2C_SR_TIP) {
            }
        };
        send(0x34, 0x90);
        send(((reg << 1) & 0xFF) | ((value >> 8) & 1), 0x10);
        send(value & 0xFF, 0x10);
        reg_write(i2c, I2C_CMD_SR, 0x40);
    }
    // The I2C master enabled and the DAC playing at 44.1 kHz.
    void start_dac() const {
        volatile uint32_t* i2c = block(OC_I2C_AUDIO_PHYS);
        reg_write(i2c, I2C_PRESCALE_LO, 0x16);
        reg_write(i2c, I2C_PRESCALE_HI, 0);
        reg_write(i2c, I2C_CONTROL, 0x80);
        codec_write(8, 0x22);
        codec_write(9, 1);
    }
    // Board time spent in accesses and not in a pause, as a feeding thread
    // that is late spends it: reads of the I2C master's prescaler.
    void busy(int64_t ns) const {
        volatile uint32_t* i2c = block(OC_I2C_AUDIO_PHYS);
        const int64_t until = now() + ns;
        while (now() < until) (void)reg_read(i2c, I2C_PRESCALE_LO);
    }
    // `n` sample pairs into the FIFO, each waiting for room.
    void push(int n, int base = 1) const {
        volatile uint32_t* fifo = block(AUDIO_FIFO_PHYS);
        for (int i = 0; i < n; ++i) {
            while (reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL) {
            }
            reg_write(fifo, FIFO_LEFT, uint32_t(base + i) & 0xFFFF);
            reg_write(fifo, FIFO_RIGHT, uint32_t(base + i) & 0xFFFF);
        }
    }
};
