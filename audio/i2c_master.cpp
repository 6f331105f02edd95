// SPDX-License-Identifier: GPL-2.0-or-later
// I2C master driver: the prescaler and core set-up, and the codec's register
// write and read transactions, all by polling the master's status word.

#include <cstdio>

#include "audio/audio_control.h"
#include "hw/codec_regs.h"
#include "hw/i2c_regs.h"
#include "hw/reg.h"

namespace {

// One poll: a fresh load of the status word on every turn, no pause between
// loads, at most OC_I2C_WAIT_POLLS loads. Returns 1 when the condition held.
int wait_status_clear(unsigned bit) {
    for (unsigned polls = 0; polls < OC_I2C_WAIT_POLLS; polls++) {
        if ((reg_read(oc_i2c_audio_addr, I2C_CMD_SR) & bit) == 0) return 1;
    }
    return 0;
}

// Wait for the transfer, then for the acknowledge.
int wait_sent_and_acked() {
    if (!wait_status_clear(I2C_SR_TIP)) return 0;
    return wait_status_clear(I2C_SR_RXNACK);
}

// The transmit byte always goes in before the command that sends it.
int send_byte(uint32_t byte, uint32_t command) {
    reg_write(oc_i2c_audio_addr, I2C_TXRX, byte);
    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, command);
    return wait_sent_and_acked();
}

// A transaction that gives up still ends with a stop, so that the codec and
// the master are idle again for the next one. The stop is not waited for,
// as at the end of a transaction that ran through.
int give_up() {
    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, I2C_CMD_STOP);
    return 0;
}

}  // namespace

void oc_i2c_audio_init() {
    reg_write(oc_i2c_audio_addr, I2C_PRESCALE_LO, 0x16);
    reg_write(oc_i2c_audio_addr, I2C_PRESCALE_HI, 0);
    reg_write(oc_i2c_audio_addr, I2C_CONTROL, I2C_CTRL_ENABLE);

    if ((reg_read(oc_i2c_audio_addr, I2C_PRESCALE_LO) & 0xFF) == 0x16) {
        puts("\n prescale low byte set is success! ");
        if ((reg_read(oc_i2c_audio_addr, I2C_PRESCALE_HI) & 0xFF) == 0)
            puts("\n prescale high byte set is success! ");
        else
            puts("\n prescale high byte set is NG! ");
    } else {
        puts("\n prescale low byte set is NG! ");
    }

    if ((reg_read(oc_i2c_audio_addr, I2C_CONTROL) & 0xFF) == I2C_CTRL_ENABLE)
        puts("\n I2C core is enabled! ");
    else
        puts("\n I2C core is not enabled! ");
}

int oc_i2c_audio_wr_reg(int reg, int data) {
    // Register number in bits 7..1, value bit 8 in bit 0; the shift of data
    // is arithmetic, so a negative value sends 1 there.
    const uint32_t reg_data = ((static_cast<uint32_t>(reg) << 1) & 0xFF) | ((data >> 8) & 1);
    const uint32_t value_data = static_cast<uint32_t>(data) & 0xFF;

    if (!send_byte(CODEC_I2C_WRITE, I2C_CMD_START | I2C_CMD_WRITE)) return give_up();
    if (!send_byte(reg_data, I2C_CMD_WRITE)) return give_up();
    if (!send_byte(value_data, I2C_CMD_WRITE)) return give_up();
    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, I2C_CMD_STOP);
    return 1;
}

int oc_i2c_audio_rd_reg(int reg) {
    if (!send_byte(CODEC_I2C_WRITE, I2C_CMD_START | I2C_CMD_WRITE)) return give_up();
    if (!send_byte((static_cast<uint32_t>(reg) << 1) & 0xFF, I2C_CMD_WRITE)) return give_up();
    // Repeated start, no stop before it: the codec keeps the register number.
    if (!send_byte(CODEC_I2C_READ, I2C_CMD_START | I2C_CMD_WRITE)) return give_up();

    // On a read the master itself gives the acknowledge bit, so there is no
    // acknowledge from the codec to wait for: only the transfer.
    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, I2C_CMD_READ);
    if (!wait_status_clear(I2C_SR_TIP)) return give_up();
    int value = static_cast<int>(reg_read(oc_i2c_audio_addr, I2C_TXRX) & 0xFF);

    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, I2C_CMD_READ | I2C_CMD_NACK);
    if (!wait_status_clear(I2C_SR_TIP)) return give_up();
    value |= static_cast<int>(reg_read(oc_i2c_audio_addr, I2C_TXRX) & 0x01) << 8;

    reg_write(oc_i2c_audio_addr, I2C_CMD_SR, I2C_CMD_STOP);
    printf("[AUDIO] read audio reg[%02d] = %04Xh\r\n", reg, value);
    return 1;
}
