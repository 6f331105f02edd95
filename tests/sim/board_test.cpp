// SPDX-License-Identifier: GPL-2.0-or-later
// The virtual board as a whole, in process: bus errors, the memory device,
// frame selects, pacing, captures and the thread wrapper.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "board_rig.h"
#include "hw/clock.h"
#include "hw/fifo_regs.h"
#include "hw/frame_reader_regs.h"
#include "hw/i2c_regs.h"
#include "hw/mixer_regs.h"
#include "hw/pause.h"
#include "hw/window.h"
#include "sim/capture/csv.h"
#include "tests/support/captures.h"

namespace {

// Fields from `from` on, joined by commas.
std::string joined(const std::vector<std::string>& fields, size_t from) {
    // The comma goes before each field but the first one taken: {"t_us", "rw", "addr"} from 1
    // gives "rw,addr". A start past the end gives an empty string.
    std::string out;
    for (size_t i = from; i < fields.size(); ++i) out += (i > from ? "," : "") + fields[i];
    return out;
}

// Layer 2 on, a 64x48 frame 0 and the reader going, past the start frame's
// select: each select of frame 0 from here on shows a picture.
volatile uint32_t* start_small_frames(const board_rig& rig) {
    volatile uint32_t* fr = rig.block(VIP_FRAME_READER0_PHYS);
    volatile uint32_t* mix = rig.block(VIP_MIX_PHYS);
    reg_write(mix, MIX_LAYER2_ENABLE, 1);
    reg_write(mix, MIX_CONTROL, MIX_GO);
    reg_write(fr, FR_FRAME0 + FR_WIDTH, 64);
    reg_write(fr, FR_FRAME0 + FR_HEIGHT, 48);
    reg_write(fr, FR_CONTROL, FR_GO);
    // Spent here so that a caller's count of pictures equals its own count of selects.
    reg_write(fr, FR_ACTIVE_FRAME, 0);  // the start frame
    return fr;
}

// Exactly three register accesses; the fast pace test counts the time they take, so adding one
// here changes its figure.
void start_i2c(volatile uint32_t* i2c) {
    reg_write(i2c, I2C_PRESCALE_LO, 0x16);
    reg_write(i2c, I2C_PRESCALE_HI, 0);
    reg_write(i2c, I2C_CONTROL, 0x80);
}

}  // namespace

TEST(Board, BusErrorsAreRecordedAndTheAccessGoesNowhere) {
    board_rig rig;
    volatile uint32_t* mix = rig.block(VIP_MIX_PHYS);
    reg_write(mix, MIX_LAYER2_X, 7);
    // The first address after the I2C block, 0xFF200240, which belongs to no device.
    reg_write(rig.block(OC_I2C_AUDIO_PHYS + OC_I2C_AUDIO_SPAN), 0, 5);  // past the last block
    // Calls the board directly, so that no misaligned uint32_t pointer has to be formed to get at
    // an unaligned address.
    EXPECT_EQ(sim::board_read(*rig.b, VIP_MIX_PHYS + 0x16), 0u);        // not aligned
    EXPECT_EQ(reg_read(rig.block(0xFC000000), 0), 0u);                  // nothing there
    uint32_t plain[2] = {};
    reg_write(plain, 1, 3);  // a pointer outside both windows
    // The write is reported and dropped; it does not fall through to the array as an ordinary
    // store.
    EXPECT_EQ(plain[1], 0u);
    // The stray accesses have left a real register as it was.
    EXPECT_EQ(reg_read(mix, MIX_LAYER2_X), 7u);
    // The run is finished before its captures are read, so that events.csv and the summary cover
    // all of it.
    rig.finish();

    const auto errors = events_of(read_events(rig.dir), "bus-error");
    ASSERT_EQ(errors.size(), 4u) << rig.file("events.csv");
    const auto detail = [&](size_t i) { return errors[i]["detail"]; };
    EXPECT_NE(detail(0).find("write 0xFF200240: no device"), std::string::npos) << detail(0);
    EXPECT_NE(detail(1).find("read 0xFF200016: not 4-byte aligned"), std::string::npos)
        << detail(1);
    EXPECT_NE(detail(2).find("read 0xFC000000: no device"), std::string::npos) << detail(2);
    EXPECT_NE(detail(3).find("outside every mapped window"), std::string::npos) << detail(3);
    EXPECT_EQ(read_summary(rig.dir)["bus_errors"], 4);
}

TEST(BoardDeathTest, StrictBoardEndsTheRunAtABusError) {
    // The threadsafe style starts the test program afresh for the dying statement, instead of
    // going on in a plain fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const death_test_folder folder;
    EXPECT_DEATH(
        {
            board_rig rig("strict=1");
            reg_write(rig.block(OC_I2C_AUDIO_PHYS + OC_I2C_AUDIO_SPAN), 1, 1);
        },
        "bus error: write 0xFF200244: no device.*strict=1");
}

// The register window can be reached only through reg_read and reg_write. A plain store through a
// pointer into it ends the process, so a program that bypasses the accessors is noticed at once.
TEST(BoardDeathTest, TheRegisterWindowFaultsOnADirectTouch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const death_test_folder folder;
    EXPECT_DEATH(
        {
            board_rig rig;
            volatile uint32_t* p = rig.block(VIP_MIX_PHYS);
            *p = 1;
        },
        "");
}

TEST(Board, TheMemoryDeviceTakesOnlyTheProgramsCalls) {
    // The windows are left unmapped so that the test can make the calls itself; each window can be
    // mapped only once at a time.
    board_rig rig("", false);
    const int rw = PROT_READ | PROT_WRITE;
    EXPECT_EQ(hw_open("/dev/zero", O_RDWR | O_SYNC), -1);
    // The right path is not enough: without O_SYNC the open is refused.
    EXPECT_EQ(hw_open("/dev/mem", O_RDWR), -1);
    const int fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
    ASSERT_GE(fd, 0);
    char hint[1];
    // Each row departs from the accepted register mapping in a single argument, so a refusal can
    // have only that cause. The accepted call follows the loop and shows that the refusals left
    // the device usable.
    const struct {
        const char* what;
        void* addr;
        size_t length;
        int prot, flags, fd;
        off_t offset;
    } refused[] = {
        {"placement hint", hint, HW_REGS_SPAN, rw, MAP_SHARED, fd, HW_REGS_BASE},
        {"read only", nullptr, HW_REGS_SPAN, PROT_READ, MAP_SHARED, fd, HW_REGS_BASE},
        {"private", nullptr, HW_REGS_SPAN, rw, MAP_PRIVATE, fd, HW_REGS_BASE},
        {"other descriptor", nullptr, HW_REGS_SPAN, rw, MAP_SHARED, fd + 100, HW_REGS_BASE},
        {"short", nullptr, HW_REGS_SPAN / 2, rw, MAP_SHARED, fd, HW_REGS_BASE},
        {"other offset", nullptr, HW_REGS_SPAN, rw, MAP_SHARED, fd, 0xF8000000},
        {"main bridge length with bridge offset", nullptr, AXI_SPAN, rw, MAP_SHARED, fd,
         HW_REGS_BASE},
    };
    for (const auto& r : refused)
        EXPECT_EQ(hw_mmap(r.addr, r.length, r.prot, r.flags, r.fd, r.offset), MAP_FAILED) << r.what;
    void* regs = hw_mmap(nullptr, HW_REGS_SPAN, rw, MAP_SHARED, fd, HW_REGS_BASE);
    ASSERT_NE(regs, MAP_FAILED);
    EXPECT_EQ(hw_mmap(nullptr, HW_REGS_SPAN, rw, MAP_SHARED, fd, HW_REGS_BASE), MAP_FAILED)
        << "twice";
    void* axi = hw_mmap(nullptr, AXI_SPAN, rw, MAP_SHARED, fd, AXI_BASE);
    ASSERT_NE(axi, MAP_FAILED);
    static_cast<volatile uint8_t*>(axi)[AXI_SPAN - 1] = 5;  // ordinary memory to its end
    // The right address with the other window's length: unmapping must match the mapping it
    // undoes.
    EXPECT_EQ(hw_munmap(axi, HW_REGS_SPAN), -1);
    EXPECT_EQ(hw_munmap(regs, HW_REGS_SPAN), 0);
    // A descriptor the device did not hand out is refused, and the real one can still be closed
    // afterwards.
    EXPECT_EQ(hw_close(fd + 1), -1);
    EXPECT_EQ(hw_close(fd), 0);
    rig.finish();
    // Two opens, the table, the second mapping, the unmap and the close.
    EXPECT_EQ(events_of(read_events(rig.dir), "memdev-refused").size(),
              2u + std::size(refused) + 3u);
}

// With the accessors' window table full, a mapping could not be told from
// plain memory: it is refused, not made.
TEST(Board, AMappingIsRefusedWhenTheWindowTableIsFull) {
    board_rig rig("", false);
    // One distinct address for each place in the table. With the rig unmapped, the loop below can
    // fill every place.
    static uint32_t others[HW_WINDOWS][1];
    for (auto& o : others) ASSERT_TRUE(hw_window_add(o, 0, sizeof o));
    const int fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
    // Cleared first, so that the ENOMEM below can only come from this call.
    errno = 0;
    EXPECT_EQ(hw_mmap(nullptr, HW_REGS_SPAN, PROT_READ | PROT_WRITE, MAP_SHARED, fd, HW_REGS_BASE),
              MAP_FAILED);
    EXPECT_EQ(errno, ENOMEM);
    // The table belongs to the process and not to the rig; entries left behind would make later
    // tests' mappings fail.
    for (auto& o : others) hw_window_remove(o);
    EXPECT_EQ(hw_close(fd), 0);
    rig.finish();
    const auto refused = events_of(read_events(rig.dir), "memdev-refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["detail"], "mmap: the window table is full");
}

// Each pass compares every call's outcome with the fault's position in the list, so it shows both
// that the named call fails and that the others still work.
TEST(Board, EachMemoryDeviceFaultFailsItsCall) {
    const int rw = PROT_READ | PROT_WRITE;
    const char* faults[] = {"open", "mmap", "axi-mmap", "munmap"};
    for (int which = 0; which < 4; ++which) {
        board_rig rig(std::string("fault=") + faults[which], false);
        const int fd = hw_open("/dev/mem", O_RDWR | O_SYNC);
        EXPECT_EQ(fd == -1, which == 0) << faults[which];
        // With the open refused there is no descriptor to go on with.
        if (fd == -1) continue;
        void* regs = hw_mmap(nullptr, HW_REGS_SPAN, rw, MAP_SHARED, fd, HW_REGS_BASE);
        EXPECT_EQ(regs == MAP_FAILED, which == 1) << faults[which];
        // Tried even when the register mapping has failed, because the mmap fault must leave this
        // window alone.
        void* axi = hw_mmap(nullptr, AXI_SPAN, rw, MAP_SHARED, fd, AXI_BASE);
        EXPECT_EQ(axi == MAP_FAILED, which == 2) << faults[which];
        if (regs != MAP_FAILED) {
            EXPECT_EQ(hw_munmap(regs, HW_REGS_SPAN) == -1, which == 3) << faults[which];
        }
        EXPECT_EQ(hw_close(fd), 0);
    }
}

TEST(Board, FrameSelectRecordsTheCrcOfTheShownBufferAndItsPixels) {
    board_rig rig("frames=1,snap=1");
    volatile uint32_t* fr = rig.block(VIP_FRAME_READER0_PHYS);
    volatile uint32_t* mix = rig.block(VIP_MIX_PHYS);
    reg_write(mix, MIX_LAYER2_ENABLE, 1);
    reg_write(mix, MIX_CONTROL, MIX_GO);
    for (uint32_t g : {FR_FRAME0, FR_FRAME1}) {
        // The two buffers start 8 MiB apart, while a 640x480 picture of 4 bytes a pixel takes
        // 1228800 bytes, so they cannot overlap.
        reg_write(fr, g + FR_BASE, g == FR_FRAME0 ? 0 : 0x800000);
        reg_write(fr, g + FR_WIDTH, 640);
        reg_write(fr, g + FR_HEIGHT, 480);
    }
    reg_write(fr, FR_CONTROL, FR_GO);
    reg_write(fr, FR_ACTIVE_FRAME, 0);  // the start frame, not a picture
    uint8_t* f1 = rig.memory(0x800000);
    // The i / 2560 term is the row number, a row being 640 * 4 bytes. Without it all rows would be
    // equal, since 2560 * 7 is a multiple of 256, and a picture with its rows mixed up would still
    // pass. With it, row 0 starts with 0 and row 1 with 1.
    for (size_t i = 0; i < FRAME_BYTES; ++i) f1[i] = uint8_t(i * 7 + i / 2560);
    // The position is set before the select, and the select's row has to carry it.
    reg_write(mix, MIX_LAYER2_X, 635);
    reg_write(mix, MIX_LAYER2_Y, 55);
    reg_write(fr, FR_ACTIVE_FRAME, 1);
    const std::string f1_copy(reinterpret_cast<char*>(f1), FRAME_BYTES);
    // Flipping every bit makes sure the byte differs from the copy, so a board that read the
    // buffer late would give another checksum and another shown.bgr0.
    f1[0] ^= 0xFF;  // after the select: not part of the shown picture
    rig.finish();

    std::vector<csv_row> rows;
    // The prefix keeps both kinds of row, frame-start and frame. The first is recorded but not
    // counted as a picture, hence two rows and one picture shown.
    for (const csv_row& r : read_events(rig.dir).rows)
        if (r["event"].rfind("frame", 0) == 0) rows.push_back(r);
    ASSERT_EQ(rows.size(), 2u);
    const csv_row& start = rows[0];
    const csv_row& shown = rows[1];
    EXPECT_EQ(start["event"], "frame-start");
    EXPECT_EQ(shown["event"], "frame");
    EXPECT_EQ(shown["frame"], "1");
    EXPECT_EQ(shown["checksum"], frame_checksum(f1_copy, 0));
    EXPECT_EQ(shown["x"], "635");
    EXPECT_EQ(shown["y"], "55");
    EXPECT_EQ(rig.file("shown.bgr0"), f1_copy);
    const json_object summary = read_summary(rig.dir);
    EXPECT_EQ(summary["pictures_shown"], 1);
    EXPECT_EQ(summary["snapshots"], 1);
    EXPECT_FALSE(rig.file("snap/000001.png").empty());
    // Bytes 1 to 3 of a PNG file's signature spell its name.
    EXPECT_EQ(rig.file("contact.png").substr(1, 3), "PNG");
}

// A long run's snapshot files stay within snap_keep: the first, an even
// spread, and the latest; the sheet and the summary count every one.
TEST(Board, SnapshotFilesAreThinnedToTheirBound) {
    board_rig rig("snap=1,snap_keep=3");
    volatile uint32_t* fr = start_small_frames(rig);
    // The helper has already spent the start frame, so these are 21 pictures, and with snap=1 also
    // 21 snapshots.
    for (int k = 0; k < 21; ++k) reg_write(fr, FR_ACTIVE_FRAME, 0);
    rig.finish();

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(rig.dir + "/snap"))
        files.push_back(e.path().filename().string());
    // Directory iteration gives no particular order.
    std::sort(files.begin(), files.end());
    // 21 snapshots: 0-based 0, 16 kept by the spread (stride 16), and the
    // latest, #21.
    EXPECT_EQ(files, (std::vector<std::string>{"000001.png", "000017.png", "000021.png"}));
    const json_object summary = read_summary(rig.dir);
    EXPECT_EQ(summary["snapshots"], 21);
    EXPECT_EQ(rig.file("contact.png").substr(1, 3), "PNG");
}

TEST(Board, FastPaceAdvancesTimeByAccessesPausesAndWaits) {
    // With bus_ns=100 each access moves the thread's time on by 100 ns, which makes the sums below
    // exact.
    board_rig rig("depth=4,bus_ns=100");
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    volatile uint32_t* i2c = rig.block(OC_I2C_AUDIO_PHYS);
    const int64_t t0 = rig.now();
    EXPECT_EQ(hw_now_ns(), t0);  // the seam's clock is the thread's board time
    hw_usleep(1500);
    // 1500 us are 1500000 ns; the pause adds its full length and no access cost.
    EXPECT_EQ(rig.now() - t0, 1500000);
    EXPECT_EQ(hw_now_ns() - t0, 1500000);
    start_i2c(i2c);  // three accesses
    EXPECT_EQ(rig.now() - t0, 1500000 + 300);
    // A poll that sees the transfer bit moves time to the end of the byte.
    reg_write(i2c, I2C_TXRX, 0x34);
    reg_write(i2c, I2C_CMD_SR, 0x90);
    const int64_t sent = rig.now();
    EXPECT_TRUE(reg_read(i2c, I2C_CMD_SR) & I2C_SR_TIP);
    // Nine bus clocks of 2300 ns are 20700 ns. The one poll that finds the bit set carries the
    // thread to the end of the byte, and the next finds it clear. At 100 ns an access, plain
    // spinning would need about 207 reads.
    EXPECT_EQ(rig.now(), sent + 9 * 2300);
    EXPECT_FALSE(reg_read(i2c, I2C_CMD_SR) & I2C_SR_TIP);
    reg_write(i2c, I2C_CMD_SR, 0x40);

    rig.codec_write(8, 0x1A);  // 32 kHz: a pair every 31250 ns
    rig.codec_write(9, 1);
    // Four pairs fill the depth of 4. Their eight writes take 800 ns, far less than one sample
    // period.
    for (int i = 0; i < 4; ++i) {
        reg_write(fifo, FIFO_LEFT, 1);
        reg_write(fifo, FIFO_RIGHT, 1);
    }
    const int64_t full_at = rig.now();
    EXPECT_EQ(reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL, FIFO_STATUS_FULL);
    const int64_t waited = rig.now() - full_at;
    EXPECT_EQ(hw_now_ns(), rig.now());
    // More than the 100 ns of the access itself, so the poll did wait for a place. The wait ends
    // at the next take, at most one period of 31250 ns away.
    EXPECT_GT(waited, 100);
    EXPECT_LE(waited, 31250 + 100);
    EXPECT_EQ(reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL, 0u);
}

TEST(Board, TheWavFollowsTheDacRateAndKeepsDrySpellsAsSilence) {
    board_rig rig;
    volatile uint32_t* fifo = rig.block(AUDIO_FIFO_PHYS);
    volatile uint32_t* i2c = rig.block(OC_I2C_AUDIO_PHYS);
    start_i2c(i2c);
    rig.codec_write(8, 0x22);
    rig.codec_write(9, 1);
    // The right channel gets the negated sample, so swapped or doubled channels would show in the
    // file.
    auto push = [&](int n, int base) {
        for (int i = 0; i < n; ++i) {
            while (reg_read(fifo, FIFO_STATUS) & FIFO_STATUS_FULL) {
            }
            reg_write(fifo, FIFO_LEFT, uint32_t(base + i) & 0xFFFF);
            reg_write(fifo, FIFO_RIGHT, uint32_t(-(base + i)) & 0xFFFF);
        }
    };
    push(1000, 1);
    hw_usleep(100000);  // the FIFO runs dry: 0.1 s of silence, a pause between passes
    // Starts at 2000, a value the first 1000 pairs do not contain, so that the search below finds
    // where this block begins.
    push(500, 2000);
    rig.codec_write(8, 0x1A);  // 32 kHz: a second file
    push(300, 5000);
    rig.finish();

    const wav_data w = read_wav(rig.dir + "/audio.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 2);
    const std::vector<int16_t>& s = w.samples;
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], -1);
    // Samples alternate left and right, so pair 999, the thousandth, has its left sample at index
    // 999 * 2.
    EXPECT_EQ(s[999 * 2], 1000);
    // The silence of the dry spell, then the second block. The spell
    // begins when the last 256 pairs (the FIFO's depth) have been played.
    const size_t second = size_t(std::find(s.begin() + 2000, s.end(), 2000) - s.begin()) / 2;
    // The pause lasts 4410 sample periods, but the 256 pairs still queued play out first, which
    // leaves about 4154 periods of silence.
    EXPECT_NEAR(double(second - 1000), 0.1 * 44100 - 256, 2);
    for (size_t i = 1000; i < second; ++i) ASSERT_EQ(s[i * 2], 0) << i;

    const wav_data w2 = read_wav(rig.dir + "/audio-2.wav");
    ASSERT_TRUE(w2.ok);
    EXPECT_EQ(w2.rate, 32000);
    // Pairs still queued at the rate change are played at 32 kHz and fall into the second file.
    // Where the files divide depends on that, so their sum is checked: 1800 pairs and the silence.
    EXPECT_EQ(w.frames + w2.frames, long(1000 + 500 + 300) + long(second - 1000));

    const json_object summary = read_summary(rig.dir);
    // The FIFO ran dry during a pause, which counts as a pass gap and not as an underrun.
    EXPECT_EQ(summary["underruns"], 0);
    EXPECT_EQ(summary["pass_gaps"], 1);
    // The 256 queued pairs last 256 / 44.1 = 5.8 ms, so about 94.2 ms of the 100 are silent.
    EXPECT_NEAR(summary["pass_gap_ms"].get<double>(), 100 - 256 / 44.1, 0.1);
    EXPECT_EQ(summary["sample_pairs"], 1800);
    EXPECT_EQ(summary["dac_rate"], 32000);
    EXPECT_EQ(summary["end"], "program");
    EXPECT_EQ(summary["exit_status"], 0);
    const auto gap = events_of(read_events(rig.dir), "pass-gap");
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_NEAR(std::stod(gap[0]["length_us"]), 100000 - 256 / 44100.0 * 1e6, 100);
}

// Another thread that takes the audio side's lock (as the beat and the
// status line do) while the program feeds the FIFO: whatever the
// interleaving, every pair is played once, in order, and the counters only
// grow.
TEST(Board, AnotherThreadTakingTheAudioSideWhileTheFifoIsFed) {
    board_rig rig;
    rig.start_dac();
    rig.push(300);
    std::atomic<bool> done{false};
    std::atomic<bool> grew{true};
    std::atomic<uint64_t> looks{0};
    std::thread other([&] {
        uint64_t last = 0;
        while (!done.load()) {
            // The lock is held for each look at the counter, as the feeding thread's accesses
            // change it meanwhile.
            std::lock_guard lock(rig.b->audio_mu);
            const uint64_t played = rig.b->audio.fifo.played;
            if (played < last) grew = false;
            last = played;
            looks++;
        }
    });
    while (looks.load() == 0) std::this_thread::yield();
    // The three pushes continue one another, 1 to 300, 301 to 30300 and 30301 to 30600, so sample
    // i of the file must be i + 1. The largest still fits an int16_t.
    rig.push(30000, 301);
    done = true;
    // The other thread is stopped before the run is finished, so it does not look at the board
    // while that goes on.
    other.join();
    EXPECT_TRUE(grew.load());
    rig.push(300, 30301);
    rig.finish();

    const wav_data w = read_wav(rig.dir + "/audio.wav");
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.frames, 30600);
    for (size_t i = 0; i < 30600; ++i) {
        ASSERT_EQ(w.samples[2 * i], int16_t(i + 1)) << i;
        ASSERT_EQ(w.samples[2 * i + 1], int16_t(i + 1)) << i;
    }
    const json_object summary = read_summary(rig.dir);
    EXPECT_EQ(summary["sample_pairs"], 30600);
    EXPECT_EQ(summary["underruns"], 0);
    EXPECT_EQ(summary["overruns"], 0);
}

// A view that holds a thread inside its access (a recorder waiting for
// room in fast pace) holds no lock another thread's access needs: another
// thread reads every side's registers meanwhile, and what the held thread
// set off still reaches the view and the captures, in order.
struct held_view {
    // Guards the fields below, which the held thread and the test's thread both use.
    std::mutex mu;
    std::condition_variable cv;
    // Once go is set it stays set, so just the first call into the view is held and later ones
    // pass straight through.
    bool inside = false, go = false;
    std::vector<int16_t> left;  // the pairs' left samples, as the view heard them
    uint64_t pictures = 0;

    // The caller already holds the lock. The wait gives it up while it sleeps, which lets the
    // other thread see inside and set go.
    void hold(std::unique_lock<std::mutex>& lock) {
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return go; });
    }
    // The other thread's reads, once the held one is inside the view.
    void read_while_held(const board_rig& rig) {
        {
            // Waits until the callback has been entered, so the reads below are made while the
            // other thread is held.
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return inside; });
        }
        // The held thread is let go only after these reads. If its access kept a lock they need,
        // neither thread could go on and the test would hang here.
        EXPECT_EQ(reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_DEPTH), 256u);
        // Expects layer 2 to be on, so a test must enable it before calling this.
        EXPECT_EQ(reg_read(rig.block(VIP_MIX_PHYS), MIX_LAYER2_ENABLE), 1u);
        {
            std::lock_guard lock(mu);
            go = true;
        }
        cv.notify_all();
    }
};

TEST(Board, AViewThatHoldsTheFeederHoldsUpNoOtherThreadsAccess) {
    board_rig rig;
    held_view view;
    rig.b->view.ctx = &view;
    rig.b->view.dac_play = [](void* ctx, const sim::sample_pair* pairs, size_t n, uint32_t,
                              int64_t) {
        auto& v = *static_cast<held_view*>(ctx);
        std::unique_lock lock(v.mu);
        // The pairs are noted before the thread is held, so the held block is in the list once and
        // in its place.
        for (size_t i = 0; i < n; ++i) v.left.push_back(pairs[i][0]);
        if (!v.go) v.hold(lock);
    };
    // Not needed for the sound: this is the register value that read_while_held looks for.
    reg_write(rig.block(VIP_MIX_PHYS), MIX_LAYER2_ENABLE, 1);
    rig.start_dac();
    // The feeder has its own thread because its push stops inside the view until the reads below
    // have let it go.
    std::thread feeder([&] { rig.push(3000); });
    view.read_while_held(rig);
    feeder.join();
    // Finishing hands on the pairs still queued, so the view and the file both end with all 3000.
    // The view object must still exist at this point.
    rig.finish();

    const wav_data w = read_wav(rig.dir + "/audio.wav");
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.frames, 3000);
    ASSERT_EQ(view.left.size(), 3000u);
    for (size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(w.samples[2 * i], int16_t(i + 1)) << i;
        ASSERT_EQ(view.left[i], int16_t(i + 1)) << i;
    }
}

TEST(Board, AViewThatHoldsTheVideoThreadHoldsUpNoOtherThreadsAccess) {
    board_rig rig("frames=1");
    held_view view;
    rig.b->view.ctx = &view;
    rig.b->view.picture = [](void* ctx, const sim::mixer&, const sim::frame_view&, int64_t) {
        auto& v = *static_cast<held_view*>(ctx);
        std::unique_lock lock(v.mu);
        v.pictures++;
        if (!v.go) v.hold(lock);
    };
    volatile uint32_t* fr = start_small_frames(rig);
    // The first select is held inside the view; the other two follow after the release.
    std::thread video([&] {
        for (int k = 0; k < 3; ++k) reg_write(fr, FR_ACTIVE_FRAME, 0);
    });
    view.read_while_held(rig);
    video.join();
    rig.finish();

    EXPECT_EQ(view.pictures, 3u);
    // Three pictures of 64 * 48 * 4 = 12288 bytes: holding the thread has neither lost nor
    // repeated one.
    EXPECT_EQ(rig.file("shown.bgr0").size(), 3u * 64 * 48 * 4);
    EXPECT_EQ(read_summary(rig.dir)["pictures_shown"], 3);
}

TEST(Board, CodecWritesAndClearsAreEvents) {
    board_rig rig;
    volatile uint32_t* i2c = rig.block(OC_I2C_AUDIO_PHYS);
    start_i2c(i2c);
    rig.codec_write(4, 0x1FF);
    rig.codec_write(8, 0x40);  // not in the rate table
    reg_write(rig.block(AUDIO_FIFO_PHYS), FIFO_CLEAR, 1);
    rig.finish();
    const std::string events = rig.file("events.csv");
    EXPECT_EQ(events.substr(0, events.find('\n')), sim::csv_header(sim::EVENTS_COLUMNS));
    const csv_table table = read_events(rig.dir);
    const auto codec = events_of(table, "codec");
    // Both writes are recorded as codec events; the one with the unknown rate adds a codec-warning
    // of its own.
    ASSERT_EQ(codec.size(), 2u);
    EXPECT_EQ(codec[0]["reg"], "4");
    EXPECT_EQ(codec[0]["value"], "0x1FF");
    EXPECT_EQ(events_of(table, "codec-warning").size(), 1u);
    EXPECT_EQ(events_of(table, "fifo-clear").size(), 1u);
    const json_object summary = read_summary(rig.dir);
    // The value 0x40 names no known rate, so the DAC falls back to 48000.
    EXPECT_EQ(summary["dac_rate"], 48000);
    // The registers in decimal: the codec's reset values, with 4 now 0x1FF = 511 and 8 now 0x40 =
    // 64. Register 0 is 0x097 = 151.
    EXPECT_EQ(summary["codec_registers"],
              nlohmann::json({151, 151, 121, 121, 511, 8, 159, 10, 64, 0, 0, 0, 0, 0, 0, 0}))
        << summary;
}

TEST(Board, TraceNamesEveryAccess) {
    board_rig rig("trace=1");
    reg_write(rig.block(VIP_MIX_PHYS), MIX_LAYER2_X, 635);
    // This write and the read after it use the same address, and the trace names it by direction:
    // command when written, status when read.
    reg_write(rig.block(OC_I2C_AUDIO_PHYS), I2C_CMD_SR, 0x40);
    reg_read(rig.block(OC_I2C_AUDIO_PHYS), I2C_CMD_SR);
    reg_read(rig.block(AUDIO_FIFO_PHYS), FIFO_STATUS);
    rig.finish();
    const csv_table trace = read_trace(rig.dir);
    // The first column is the time, which is left out of the comparison and checked only by its
    // name at the end.
    std::vector<std::string> rows = {joined(*trace.header, 1)};
    for (const csv_row& r : trace.rows) rows.push_back(joined(r.fields, 1));
    const std::vector<std::string> want = {
        "rw,addr,value,block,reg", "W,0xFF200014,0x0000027B,mixer,layer2_x",
        "W,0xFF200230,0x00000040,i2c,command", "R,0xFF200230,0x00000000,i2c,status",
        "R,0xFF200214,0x00000000,fifo,status"};
    EXPECT_EQ(rows, want);
    EXPECT_EQ(trace.header->front(), "t_us");
}

namespace {
// Starts at -1, which no board time equals here, so a thread that did not run would show. The
// child writes it and the test reads it after the join, so it needs no lock.
int64_t child_start_ns = -1;
void* note_start(void* arg) {
    auto* rig = static_cast<board_rig*>(arg);
    child_start_ns = rig->now();
    return nullptr;
}
}  // namespace

TEST(Board, ANewThreadStartsAtItsCreatorsTime) {
    board_rig rig;
    // Moves the creator well away from the start, so that a child beginning at time 0 would be
    // noticed.
    hw_usleep(250000);
    const int64_t creator = rig.now();
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, note_start, &rig), 0);
    pthread_join(t, nullptr);
    EXPECT_EQ(child_start_ns, creator);
}

TEST(Board, ThreadFaultRefusesCreation) {
    board_rig rig("fault=thread");
    pthread_t t;
    // The error is the call's return value, as with the real pthread_create. No thread was made,
    // so there is nothing to join.
    EXPECT_EQ(pthread_create(&t, nullptr, note_start, &rig), EAGAIN);
}
