/*
 * Gives the audio driver an I2C master and codec to talk to by replaying the log of its own bus
 * writes. Nothing is processed when a write happens: a load, or a call for results, first runs
 * catch_up(), which turns the new log entries into transactions, acknowledge state and codec
 * registers. The behaviour fields are read during that replay, so they must be set before the load
 * or query that plays the commands they are to affect. Two helpers turn a log into text or a count
 * without the model.
 */
#include "tests/audio_control/fake_codec_bus.h"

#include <algorithm>
#include <cstdio>

#include "audio/audio_control.h"

fake_codec_bus::fake_codec_bus() {
    // -1 cannot be a written value, since those have nine bits, so it marks untouched registers.
    regs_.fill(-1);
    bus.responder = [this](uint32_t addr) { return answer(addr); };
    oc_i2c_audio_addr = bus.block_at(I2C_PHYS);
    audio_addr = bus.block_at(FIFO_PHYS);
}

fake_codec_bus::~fake_codec_bus() {
    oc_i2c_audio_addr = nullptr;
    audio_addr = nullptr;
}

// Plays the writes logged since the last load through the model.
void fake_codec_bus::catch_up() {
    // seen_ stays between calls, so an access is played once however often results are asked for.
    for (; seen_ < bus.log.size(); seen_++) {
        const bus_access& a = bus.log[seen_];
        if (a.rw != 'W') continue;
        if (a.addr >= I2C_PHYS && a.addr < I2C_PHYS + 12) words_[(a.addr - I2C_PHYS) / 4] = a.value;
        if (a.addr == I2C_TXRX_PHYS) tx_ = a.value & 0xFF;
        if (a.addr != I2C_CMD_PHYS) continue;

        const uint32_t cmd = a.value;
        // One command may carry several bits, handled in the order start, byte, stop, so a
        // combined write and stop includes its last byte in the transaction.
        if (cmd & 0x80) {
            in_transaction_ = true;
            all_acked_ = true;
            bytes_.clear();
        }
        if (cmd & 0x10) {
            bytes_written_++;
            const bool refused =
                (nack_from > 0 && bytes_written_ >= nack_from) ||
                std::find(nack_only.begin(), nack_only.end(), bytes_written_) != nack_only.end();
            nacked_ = refused;
            if (refused) all_acked_ = false;
            bytes_.push_back(tx_);
        }
        // Reads and writes both restart the busy count; a lone stop does not.
        if (cmd & 0x30) tip_left_ = tip_loads;
        if (cmd & 0x40) {
            stops_++;
            // A refused byte, a wrong length or another address drops the write. Bytes 34 12 01
            // set register 0x12 >> 1 = 9 to 1; the low bit of the second byte is bit 8 of the
            // value.
            if (in_transaction_ && all_acked_ && bytes_.size() == 3 && bytes_[0] == 0x34) {
                const int reg = static_cast<int>(bytes_[1] >> 1);
                const int value = static_cast<int>(((bytes_[1] & 1) << 8) | bytes_[2]);
                regs_[reg] = value;
                writes_.push_back({reg, value});
            }
            in_transaction_ = false;
        }
    }
}

const std::array<int, 128>& fake_codec_bus::regs() {
    catch_up();
    return regs_;
}

const std::vector<codec_write>& fake_codec_bus::writes() {
    catch_up();
    return writes_;
}

int fake_codec_bus::bytes_written() {
    catch_up();
    return bytes_written_;
}

int fake_codec_bus::stops() {
    catch_up();
    return stops_;
}

uint32_t fake_codec_bus::answer(uint32_t addr) {
    catch_up();
    if (addr == I2C_CMD_PHYS) {
        if (stuck_busy) return 0x02;
        // With tip_loads at 3, three loads show busy and the fourth shows the acknowledge state,
        // 0x80 if the last byte was refused.
        if (tip_left_ > 0) {
            tip_left_--;
            return 0x02;
        }
        return nacked_ ? 0x80 : 0x00;
    }
    if (addr == I2C_TXRX_PHYS) {
        if (rx.empty()) return 0;
        const uint32_t b = rx.front();
        rx.pop_front();
        return b;
    }
    if (addr >= I2C_PHYS && addr < I2C_PHYS + 12) return words_[(addr - I2C_PHYS) / 4];
    return 0;
}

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
        if (a.value & 0x80) add("S");
        if (a.value & 0x10) {
            char hex[8];
            snprintf(hex, sizeof hex, "%02X", tx);
            add(hex);
        }
        if (a.value & 0x20) add(a.value & 0x08 ? "rdN" : "rd");
        if (a.value & 0x40) add("P");
    }
    return out;
}

size_t status_loads(const std::vector<bus_access>& log) {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [](const bus_access& a) {
        return a.rw == 'R' && a.addr == I2C_CMD_PHYS;
    }));
}
