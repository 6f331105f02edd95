// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// I2C master register words (block at 0xFF200220); the low 8 bits carry meaning.
// The codec's bus address is in hw/codec_regs.h.

#include <array>

#include "hw/reg_words.h"

inline constexpr unsigned I2C_PRESCALE_LO = 0;
inline constexpr unsigned I2C_PRESCALE_HI = 1;
inline constexpr unsigned I2C_CONTROL = 2;
inline constexpr unsigned I2C_TXRX = 3;    // write: transmit byte; read: received byte
inline constexpr unsigned I2C_CMD_SR = 4;  // write: command; read: status

inline constexpr unsigned I2C_CTRL_ENABLE = 0x80;

inline constexpr unsigned I2C_CMD_START = 0x80;
inline constexpr unsigned I2C_CMD_STOP = 0x40;
inline constexpr unsigned I2C_CMD_READ = 0x20;
inline constexpr unsigned I2C_CMD_WRITE = 0x10;
inline constexpr unsigned I2C_CMD_NACK = 0x08;

inline constexpr unsigned I2C_SR_TIP = 0x02;     // transfer in progress
inline constexpr unsigned I2C_SR_RXNACK = 0x80;  // no acknowledge from the device

// Every word is read and written (transmit and receive, command and status
// share a word).
inline constexpr std::array<reg_word_row, 5> I2C_WORD_ROWS = {{
    {I2C_PRESCALE_LO, "prescale_lo", reg_access::read_write},
    {I2C_PRESCALE_HI, "prescale_hi", reg_access::read_write},
    {I2C_CONTROL, "control", reg_access::read_write},
    {I2C_TXRX, "receive", reg_access::read_write, "transmit"},
    {I2C_CMD_SR, "status", reg_access::read_write, "command"},
}};
inline constexpr unsigned I2C_REG_WORDS = reg_words_in(I2C_WORD_ROWS);
