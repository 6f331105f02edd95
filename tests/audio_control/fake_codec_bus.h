#pragma once
// A recording bus with the I2C master and the codec behind it, as far as the
// driver can see them: each transfer command keeps the status word's
// transfer-in-progress bit set for a few loads, then shows whether the codec
// acknowledged; prescaler and control words read back what was written;
// complete write transactions to address 0x34 land in a 128-register codec.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/recording_bus.h"

inline constexpr uint32_t I2C_PHYS = 0xFF200220;
inline constexpr uint32_t FIFO_PHYS = 0xFF200200;
inline constexpr uint32_t I2C_TXRX_PHYS = I2C_PHYS + 0x0C;
inline constexpr uint32_t I2C_CMD_PHYS = I2C_PHYS + 0x10;

struct codec_write {
    int reg;
    int value;
    bool operator==(const codec_write&) const = default;
};

struct fake_codec_bus {
    recording_bus bus;

    // Behaviour.
    unsigned tip_loads = 3;  // loads showing a transfer in progress after each command
    int nack_from =
        0;  // the codec stops acknowledging from this written byte on (1-based; 0: never)
    std::vector<int> nack_only;  // or acknowledges all but these written bytes (1-based)
    bool stuck_busy = false;     // the transfer never ends
    std::deque<uint32_t> rx;     // received bytes for read commands, in order

    fake_codec_bus();
    // Installs the block pointers of both audio blocks; clears them on destruction.
    ~fake_codec_bus();

    // Results, up to the last access. The model sees writes only when it is
    // asked for a load, so these first play the rest of the log through it.
    const std::array<int, 128>& regs();  // -1: never written
    const std::vector<codec_write>& writes();
    int bytes_written();  // write commands seen
    int stops();

   private:
    void catch_up();
    uint32_t answer(uint32_t addr);

    std::array<int, 128> regs_;
    std::vector<codec_write> writes_;
    int bytes_written_ = 0;
    int stops_ = 0;

    size_t seen_ = 0;
    uint32_t tx_ = 0;
    uint32_t words_[3] = {};
    unsigned tip_left_ = 0;
    bool nacked_ = false;
    bool in_transaction_ = false;
    bool all_acked_ = false;
    std::vector<uint32_t> bytes_;
};

// The bus traffic of a log as text: "S" start, a written byte in hex, "rd" /
// "rdN" a read with acknowledge / not-acknowledge, "P" stop; e.g.
// "S 34 1E 00 P".
std::string i2c_traffic(const std::vector<bus_access>& log);

// Number of status loads in a log.
size_t status_loads(const std::vector<bus_access>& log);
