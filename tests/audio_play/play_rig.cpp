// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/audio_play/play_rig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/audio_control.h"
#include "hw/fifo_regs.h"
#include "hw/i2c_regs.h"
#include "hw/memory_map.h"
#include "tests/support/process.h"

namespace {

// Stands in for the board's audio registers and turns what was written to them back into samples
// and codec values. The rig's constructor points the global register pointers at its recording bus
// and installs pause and clock hooks that lead back to the rig, so player code runs unchanged
// while each access lands in the bus log. The log readers then scan that log after the run. The
// remaining helpers write temporary files, run ffmpeg or sox on them for reference samples, and
// compare streams. The pointers and hooks are global, so only one rig can be alive at a time.
constexpr uint32_t kFifoLeft = AUDIO_FIFO_PHYS + 4 * FIFO_LEFT;
constexpr uint32_t kFifoRight = AUDIO_FIFO_PHYS + 4 * FIFO_RIGHT;
constexpr uint32_t kFifoStatus = AUDIO_FIFO_PHYS + 4 * FIFO_STATUS;
constexpr uint32_t kI2cTx = OC_I2C_AUDIO_PHYS + 4 * I2C_TXRX;

void count_pause(void* ctx, unsigned usec) {
    static_cast<play_rig*>(ctx)->pauses.push_back(usec);
}

int64_t rig_clock(void* ctx) {
    return static_cast<play_rig*>(ctx)->now_ns;
}

}  // namespace

play_rig::play_rig() {
    // Status 0 everywhere: the FIFO is not full, the I2C byte is done and
    // acknowledged.
    bus.responder = [](uint32_t) { return 0u; };
    // Time moves only when the FIFO status is read: at the default step, 5 polls advance it by
    // 1000 ns. A timeout measured with this clock therefore falls on the same poll in each run.
    bus.observer = [this](const bus_access& a) {
        if (a.rw == 'R' && a.addr == kFifoStatus) now_ns += clock_step_ns;
    };
    audio_addr = bus.block_at(AUDIO_FIFO_PHYS);
    oc_i2c_audio_addr = bus.block_at(OC_I2C_AUDIO_PHYS);
    // The ops structs are members because the installed pointers must stay valid for as long as
    // the rig lives.
    pause_ops_ = {count_pause, this};
    hw_install_pause(&pause_ops_);
    clock_ops_ = {rig_clock, this};
    hw_install_clock(&clock_ops_);
}

// Unhooks the globals in the body, before the bus and ops members they point to are destroyed.
play_rig::~play_rig() {
    hw_install_pause(nullptr);
    hw_install_clock(nullptr);
    audio_addr = nullptr;
    oc_i2c_audio_addr = nullptr;
}

std::vector<pair16> play_rig::pushes() const {
    std::vector<pair16> out;
    const auto& log = bus.log;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rw != 'W' || log[i].addr != kFifoLeft) continue;
        // A push is the left word and then, at once, the right word.
        EXPECT_TRUE(i + 1 < log.size() && log[i + 1].rw == 'W' && log[i + 1].addr == kFifoRight)
            << "left word without its right word at access " << i;
        // The expectation above doesn't stop the function, so this keeps a trailing left word from
        // reading past the log.
        if (i + 1 >= log.size()) break;
        out.push_back(
            {static_cast<uint16_t>(log[i].value), static_cast<uint16_t>(log[i + 1].value)});
        // Steps over the right word, which is already paired.
        ++i;
    }
    return out;
}

std::vector<int> play_rig::codec_writes(int reg) const {
    // Each register write sends the address byte, then the register byte
    // (number and value bit 8), then the value's low byte.
    std::vector<uint32_t> tx;
    for (const auto& a : bus.log)
        if (a.rw == 'W' && a.addr == kI2cTx) tx.push_back(a.value & 0xFF);
    std::vector<int> out;
    // The bound i + 2 < size leaves out an incomplete write at the end and also holds for an empty
    // list.
    for (size_t i = 0; i + 2 < tx.size(); ++i) {
        if (tx[i] != CODEC_I2C_WRITE) continue;
        // The register number sits in the upper seven bits: bytes 0x10, 0x22 give register 8 with
        // value 0x22, and 0x11, 0x22 give register 8 with value 0x122.
        if (int(tx[i + 1] >> 1) == reg) out.push_back(int((tx[i + 1] & 1) << 8 | tx[i + 2]));
        // With the loop's own step this moves three bytes on, so a value byte equal to the address
        // byte isn't taken for the start of a write.
        i += 2;
    }
    return out;
}

size_t play_rig::fifo_polls() const {
    size_t n = 0;
    for (const auto& a : bus.log) n += a.rw == 'R' && a.addr == kFifoStatus;
    return n;
}

std::string media(const std::string& name) {
    return test_media("audio/" + name);
}

std::vector<unsigned char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The serial number keeps repeated names apart: two requests for reference.s16 get different
// files. The stream closes on return, so callers can read the file at once.
std::string temp_file(const std::string& name, const std::vector<unsigned char>& bytes) {
    // One folder for the test binary's files, removed when it exits.
    static const std::string dir = make_temp_dir("audio-play");
    static int serial = 0;
    const std::string path = dir + "/" + std::to_string(serial++) + "_" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The empty temporary file reserves a path, which -y lets ffmpeg overwrite. The pan filter takes
// channel 0 alone instead of mixing the channels. Check `ok` before using the samples, since a
// failed run can still return some.
std::vector<int16_t> ffmpeg_first_channel(const std::string& file, bool* ok) {
    const std::string raw = temp_file("reference.s16", {});
    const proc_result r = run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-i", file, "-af",
                                       "pan=mono|c0=c0", "-f", "s16le", "-c:a", "pcm_s16le", raw},
                                      {}, "", 60);
    *ok = r.status == 0 && !r.timed_out;
    std::vector<int16_t> out;
    const std::vector<unsigned char> bytes = file_bytes(raw);
    out.resize(bytes.size() / 2);
    // Joins bytes low first: 0x00, 0x80 becomes 0x8000, which is -32768.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::remove(raw.c_str());
    return out;
}

// The -L option makes the raw output little-endian, as the loop below expects, and remix 1 keeps
// only the first channel.
std::vector<int16_t> sox_first_channel(const std::string& file, bool* ok) {
    const std::string raw = temp_file("reference.s16", {});
    const proc_result r = run_program({"/usr/bin/sox", "-R", "-V1", file, "-t", "raw", "-e",
                                       "signed", "-b", "16", "-L", raw, "remix", "1"},
                                      {}, "", 60);
    *ok = r.status == 0 && !r.timed_out;
    const std::vector<unsigned char> bytes = file_bytes(raw);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::remove(raw.c_str());
    return out;
}

std::vector<int16_t> ffmpeg_resampled(const std::vector<int16_t>& samples, int in_hz, int out_hz,
                                      bool* ok) {
    // Raw samples carry no header, so the rate and channel count are given to ffmpeg before -i.
    // Each is stored low byte first: -2 becomes 0xFE, 0xFF.
    std::vector<unsigned char> raw(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        raw[2 * i] = static_cast<unsigned char>(samples[i] & 0xFF);
        raw[2 * i + 1] = static_cast<unsigned char>((samples[i] >> 8) & 0xFF);
    }
    const std::string in = temp_file("resample-in.s16", raw);
    const std::string out = temp_file("resample-out.s16", {});
    const proc_result r = run_program(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", std::to_string(in_hz), "-ac",
         "1", "-i", in, "-af", "aresample=" + std::to_string(out_hz), "-f", "s16le", out},
        {}, "", 60);
    *ok = r.status == 0 && !r.timed_out;
    const std::vector<unsigned char> bytes = file_bytes(out);
    std::vector<int16_t> res(bytes.size() / 2);
    for (size_t i = 0; i < res.size(); ++i)
        res[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return res;
}

double snr_db(const std::vector<int16_t>& got, const std::vector<int16_t>& want, size_t edge) {
    const size_t n = std::min(got.size(), want.size());
    double signal = 0, noise = 0;
    // Written as i + edge < n because n - edge would wrap around when fewer than `edge` samples
    // exist.
    for (size_t i = edge; i + edge < n; ++i) {
        signal += double(want[i]) * want[i];
        noise += (double(got[i]) - want[i]) * (double(got[i]) - want[i]);
    }
    // Zero noise, which is also the result when no samples are compared, gives 200 instead of a
    // division by zero. A power ratio of 100000 gives 50 dB.
    return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}

std::vector<int16_t> mono_of(const std::vector<pair16>& pairs) {
    std::vector<int16_t> out;
    out.reserve(pairs.size());
    // Mismatches are counted so that a bad stream gives one failure with a total, not one per
    // pair.
    size_t unequal = 0;
    for (const auto& p : pairs) {
        unequal += p.left != p.right;
        out.push_back(static_cast<int16_t>(p.left));
    }
    EXPECT_EQ(unequal, 0u) << "pairs whose two channels differ";
    return out;
}
