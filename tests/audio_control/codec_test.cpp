// SPDX-License-Identifier: GPL-2.0-or-later
// Codec configuration: values, messages, chaining of failures and pauses of
// every control, the register set-up and the whole start-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_control.h"
#include "tests/audio_control/codec_rig.h"
#include "tests/audio_control/pause_counter.h"
#include "tests/support/codec_startup_cases.h"
#include "tests/support/transcripts.h"

namespace {

// Runs the callable with stdout redirected and returns what it printed. The flush pushes text
// still held in the stdio buffer into the capture before it is collected.
template <class F>
std::string captured(F run) {
    testing::internal::CaptureStdout();
    run();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

using writes = std::vector<codec_write>;

// One call that makes exactly one codec write. The same rows serve the success test and the
// failure test, so a row must not depend on codec state left by another.
struct one_write_case {
    const char* call;
    std::function<int()> run;
    codec_write written;
    const char* message;  // null: the routine prints nothing
};

std::vector<one_write_case> one_write_cases() {
    const char* ia = "AUDIO_InterfaceActive";
    const char* boost = "AUDIO_MicBoost";
    const char* mute = "AUDIO_MicMute";
    const char* src = "AUDIO_SetInputSource";
    const char* hpf = "AUDIO_AdcEnableHighPassFilter";
    const char* de = "AUDIO_DacDeemphasisControl";
    const char* sm = "AUDIO_DacEnableSoftMute";
    const char* sr = "AUDIO_SetSampleRate";
    // Register 4 starts from 0x14: boost adds 0x01, mute 0x02, bypass 0x08 and side tone 0x20,
    // while line-in drops 0x04 and gives 0x10. In register 5 the high-pass bit is inverted (on is
    // 0x00) and de-emphasis sits one bit up, so 48K is 3 << 1 = 0x06. Register 8 holds a rate code
    // two bits up plus 0x02, so 0x22 is code 8. Arguments outside the known set are covered too:
    // -5 counts as on, source 7 as line-in, de-emphasis 4 as none, and rates 7 and -1 as 48K/48K.
    return {
        {"InterfaceActive(1)", [] { return AUDIO_InterfaceActive(1); }, {9, 0x01}, ia},
        {"InterfaceActive(0)", [] { return AUDIO_InterfaceActive(0); }, {9, 0x00}, ia},
        {"InterfaceActive(-5)", [] { return AUDIO_InterfaceActive(-5); }, {9, 0x01}, ia},
        {"MicBoost(1)", [] { return AUDIO_MicBoost(1); }, {4, 0x15}, boost},
        {"MicBoost(0)", [] { return AUDIO_MicBoost(0); }, {4, 0x14}, boost},
        {"MicMute(1)", [] { return AUDIO_MicMute(1); }, {4, 0x16}, mute},
        {"MicMute(0)", [] { return AUDIO_MicMute(0); }, {4, 0x14}, mute},
        {"SetInputSource(MIC)", [] { return AUDIO_SetInputSource(SOURCE_MIC); }, {4, 0x14}, src},
        {"SetInputSource(LINEIN)",
         [] { return AUDIO_SetInputSource(SOURCE_LINEIN); },
         {4, 0x10},
         src},
        {"SetInputSource(7)", [] { return AUDIO_SetInputSource(7); }, {4, 0x10}, src},
        {"EnableByPass(1)", [] { return AUDIO_EnableByPass(1); }, {4, 0x1C}, nullptr},
        {"EnableByPass(0)", [] { return AUDIO_EnableByPass(0); }, {4, 0x14}, nullptr},
        {"EnableSiteTone(1)", [] { return AUDIO_EnableSiteTone(1); }, {4, 0x34}, nullptr},
        {"EnableSiteTone(0)", [] { return AUDIO_EnableSiteTone(0); }, {4, 0x14}, nullptr},
        {"AdcEnableHighPassFilter(1)",
         [] { return AUDIO_AdcEnableHighPassFilter(1); },
         {5, 0x00},
         hpf},
        {"AdcEnableHighPassFilter(0)",
         [] { return AUDIO_AdcEnableHighPassFilter(0); },
         {5, 0x01},
         hpf},
        {"DacDeemphasisControl(48K)",
         [] { return AUDIO_DacDeemphasisControl(DEEMPHASIS_48K); },
         {5, 0x06},
         de},
        {"DacDeemphasisControl(44K1)",
         [] { return AUDIO_DacDeemphasisControl(DEEMPHASIS_44K1); },
         {5, 0x04},
         de},
        {"DacDeemphasisControl(32K)",
         [] { return AUDIO_DacDeemphasisControl(DEEMPHASIS_32K); },
         {5, 0x02},
         de},
        {"DacDeemphasisControl(NONE)",
         [] { return AUDIO_DacDeemphasisControl(DEEMPHASIS_NONE); },
         {5, 0x00},
         de},
        {"DacDeemphasisControl(4)", [] { return AUDIO_DacDeemphasisControl(4); }, {5, 0x00}, de},
        {"DacEnableSoftMute(1)", [] { return AUDIO_DacEnableSoftMute(1); }, {5, 0x08}, sm},
        {"DacEnableSoftMute(0)", [] { return AUDIO_DacEnableSoftMute(0); }, {5, 0x00}, sm},
        {"SetSampleRate(48K/48K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC48K_DAC48K); },
         {8, 0x02},
         sr},
        {"SetSampleRate(48K/8K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC48K_DAC8K); },
         {8, 0x06},
         sr},
        {"SetSampleRate(8K/48K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC8K_DAC48K); },
         {8, 0x0A},
         sr},
        {"SetSampleRate(8K/8K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC8K_DAC8K); },
         {8, 0x0E},
         sr},
        {"SetSampleRate(32K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC32K_DAC32K); },
         {8, 0x1A},
         sr},
        {"SetSampleRate(96K)",
         [] { return AUDIO_SetSampleRate(RATE_ADC96K_DAC96K); },
         {8, 0x1E},
         sr},
        {"SetSampleRate(44K1)",
         [] { return AUDIO_SetSampleRate(RATE_ADC44K1_DAC44K1); },
         {8, 0x22},
         sr},
        {"SetSampleRate(7)", [] { return AUDIO_SetSampleRate(7); }, {8, 0x02}, sr},
        {"SetSampleRate(-1)", [] { return AUDIO_SetSampleRate(-1); }, {8, 0x02}, sr},
    };
}

// A fresh rig for each row means the recorded list holds this call's writes alone, so a second or
// stray write fails the comparison. The result starts at -1, which no control is expected to
// return.
TEST(Codec, EachControlWritesItsWholeRegisterAndPrintsItsLine) {
    for (const auto& c : one_write_cases()) {
        SCOPED_TRACE(c.call);
        codec_rig f;
        pause_counter p;
        int result = -1;
        const std::string out = captured([&] { result = c.run(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(f.writes(), writes{c.written});
        EXPECT_EQ(out, c.message ? audio_line(c.message) : "");
        EXPECT_EQ(p.count(), 0u);
    }
}

// The line comes after the write, whatever its result.
TEST(Codec, ControlThatFailsReturnsZeroAndStillPrints) {
    for (const auto& c : one_write_cases()) {
        SCOPED_TRACE(c.call);
        codec_rig f("i2c-nack");
        int result = -1;
        const std::string out = captured([&] { result = c.run(); });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(f.writes().empty());
        // The refused transaction still releases the bus with one stop, and it is not tried again.
        EXPECT_EQ(f.stops(), 1);
        EXPECT_EQ(out, c.message ? audio_line(c.message) : "");
    }
}

// The controls build the whole register value from fixed defaults instead of changing single bits,
// so a call undoes what an earlier call set in the same register. De-emphasis writes 0x06 and soft
// mute then writes 0x08, not 0x0E. Callers that need two such settings together cannot get them by
// calling two controls in turn.
TEST(Codec, WholeRegisterWritesResetTheirNeighbours) {
    struct {
        const char* name;
        std::function<void()> run;
        int reg, value;
    } cases[] = {
        {"soft mute drops de-emphasis",
         [] {
             AUDIO_DacDeemphasisControl(DEEMPHASIS_48K);
             AUDIO_DacEnableSoftMute(1);
         },
         5, 0x08},
        {"high-pass filter drops soft mute",
         [] {
             AUDIO_DacEnableSoftMute(1);
             AUDIO_AdcEnableHighPassFilter(0);
         },
         5, 0x01},
        {"mic unmute drops bypass and side tone",
         [] {
             // Bypass writes 0x1C, side tone replaces that with 0x34, and the unmute ends at the
             // bare default 0x14.
             AUDIO_EnableByPass(1);
             AUDIO_EnableSiteTone(1);
             AUDIO_MicMute(0);
         },
         4, 0x14},
        {"line-in volume unmutes",
         [] {
             // Mute leaves 0x97, which is the volume 0x17 with 0x80 added; the volume call writes
             // 23 = 0x17 without that bit.
             AUDIO_LineInMute(1);
             AUDIO_SetLineInVol(23, 23);
         },
         0, 0x17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codec_rig f;
        pause_counter p;
        // The returned text is dropped; capturing only keeps the controls' lines out of the test
        // output.
        captured(c.run);
        EXPECT_EQ(f.reg(c.reg), c.value);
    }
}

// One call writes registers 0 and 1 with the same value, 0x17 plus 0x80 when muting, and any
// nonzero argument mutes, as 9 does here. The line is printed once per side, and unlike the volume
// routines there is no pause between the two writes.
TEST(Codec, LineInMuteWritesBothSidesAndPrintsTwice) {
    struct {
        int bMute;
        int value;
    } cases[] = {{1, 0x97}, {0, 0x17}, {9, 0x97}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bMute);
        codec_rig f;
        pause_counter p;
        int result = -1;
        EXPECT_EQ(captured([&] { result = AUDIO_LineInMute(c.bMute); }),
                  audio_line("AUDIO_LineInMute") + audio_line("AUDIO_LineInMute"));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(f.writes(), (writes{{0, c.value}, {1, c.value}}));
        EXPECT_EQ(p.count(), 0u);
    }
}

// The register gets only the low bits, while the message shows the arguments untouched. Line-out
// keeps seven bits: 0x1F9 becomes 0x79 and 0x80 becomes 0. Line-in keeps six: 0x97 becomes 0x17
// and -1 becomes 0x3F. The line-out message prints hexadecimal and the line-in message decimal, so
// 0x97 appears there as 151.
TEST(Codec, VolumesAreCutAndShownAsPassed) {
    struct {
        const char* name;
        std::function<int()> run;
        writes written;
        const char* message;
    } cases[] = {
        {"line-out cut",
         [] { return AUDIO_SetLineOutVol(0x1F9, 0x80); },
         {{2, 0x79}, {3, 0x00}},
         "[AUDIO] set Line-Out vol(1f9,80) success\r\n"},
        {"line-out start-up",
         [] { return AUDIO_SetLineOutVol(0x79, 0x79); },
         {{2, 0x79}, {3, 0x79}},
         "[AUDIO] set Line-Out vol(79,79) success\r\n"},
        {"line-in",
         [] { return AUDIO_SetLineInVol(23, 23); },
         {{0, 0x17}, {1, 0x17}},
         "[AUDIO] set Line-In vol(23,23) success\r\n"},
        {"line-in cut",
         [] { return AUDIO_SetLineInVol(0x97, -1); },
         {{0, 0x17}, {1, 0x3F}},
         "[AUDIO] set Line-In vol(151,-1) success\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        codec_rig f;
        pause_counter p(&f.bus);
        int result = -1;
        EXPECT_EQ(captured([&] { result = c.run(); }), c.message);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(f.writes(), c.written);
        // One pause, between the two transactions.
        ASSERT_EQ(p.count(), 1u);
        EXPECT_EQ(p.pauses[0].usec, 10000u);
        // The pause's position splits the log: the first traffic after it must be the start and
        // address of the second write, and the access just before it the stop command of the
        // first.
        EXPECT_EQ(i2c_traffic(f.bus.since(p.pauses[0].at)).substr(0, 4), "S 34");
        EXPECT_EQ(f.bus.since(p.pauses[0].at - 1).front(), W(I2C_CMD_PHYS, 0x40));
    }
}

// A failed first write must suppress the second, yet the visible side effects stay: the mute
// routine still prints both lines, and the volume routines still make their one pause.
TEST(Codec, TwoWriteRoutinesSkipTheSecondWriteAfterAFailure) {
    struct {
        const char* name;
        std::function<int()> run;
        const char* message;
        size_t pauses;
    } cases[] = {
        {"line-in mute", [] { return AUDIO_LineInMute(1); },
         "[AUDIO] AUDIO_LineInMute...\r\n[AUDIO] AUDIO_LineInMute...\r\n", 0},
        {"line-in volume", [] { return AUDIO_SetLineInVol(23, 23); },
         "[AUDIO] set Line-In vol(23,23) fail\r\n", 1},
        {"line-out volume", [] { return AUDIO_SetLineOutVol(0x1F9, 0x80); },
         "[AUDIO] set Line-Out vol(1f9,80) fail\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full write is three bytes (address, register, data), so byte 4 is the address byte of
        // the second write. Refusing byte 1 gives one stop and no codec write; refusing byte 4
        // gives two stops and one codec write.
        for (int fail_at : {1, 4}) {  // the first byte of the first or the second write
            SCOPED_TRACE(fail_at);
            codec_rig f;
            f.nack_once(fail_at);
            pause_counter p;
            int result = -1;
            EXPECT_EQ(captured([&] { result = c.run(); }), c.message);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(f.stops(), fail_at == 1 ? 1 : 2);
            EXPECT_EQ(f.writes().size(), fail_at == 1 ? 0u : 1u);
            EXPECT_EQ(p.count(), c.pauses);
        }
    }
}

// The twelve writes of AUDIO_Init in the order the codec must receive them. Register 9 appears
// twice: it is cleared near the start and set only in the last row, after the other registers have
// their values. The 0x3D in register 4 is the default 0x14 with boost, bypass and side tone added
// (0x01 + 0x08 + 0x20).
const writes init_table = {{15, 0x00}, {9, 0x00}, {0, 0x17}, {1, 0x17}, {2, 0x5B}, {3, 0x5B},
                           {4, 0x3D},  {5, 0x00}, {6, 0x00}, {7, 0x42}, {8, 0x02}, {9, 0x01}};

TEST(Codec, InitWritesEveryRowInOrderWithPausesBetween) {
    codec_rig f;
    pause_counter p(&f.bus);
    int result = -1;
    EXPECT_EQ(captured([&] { result = AUDIO_Init(); }),
              "[AUDIO] AUDIO_Init...\r\n[AUDIO] AUDIO_Init success\r\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(f.writes(), init_table);
    // Twelve rows have eleven gaps, and there is no pause before the first row or after the last.
    ASSERT_EQ(p.count(), 11u);
    EXPECT_TRUE(p.all_of(10000));
    // Pause k comes after the stop of row k and before the start of row k+1.
    for (size_t k = 0; k < p.count(); k++) {
        SCOPED_TRACE(k);
        // The part of the log made before pause k. It must hold k + 1 stop commands, so before
        // pause 0 there is one, and its last access must be a stop: a pause taken earlier, inside
        // a transaction, would fail here.
        const auto before =
            std::vector<bus_access>(f.bus.log.begin(), f.bus.log.begin() + p.pauses[k].at);
        EXPECT_EQ(std::count(before.begin(), before.end(), W(I2C_CMD_PHYS, 0x40)),
                  static_cast<long>(k + 1));
        EXPECT_EQ(before.back(), W(I2C_CMD_PHYS, 0x40));
    }
    EXPECT_EQ(p.pauses.back().at < f.bus.log.size(), true);  // row 12 follows the last pause
}

// After a refused byte the remaining rows are skipped but the pauses between them are not, so a
// failed set-up still makes its eleven pauses.
TEST(Codec, InitStopsWritingAtTheFirstFailureButKeepsItsPauses) {
    for (size_t failing_row : {1u, 5u, 12u}) {
        SCOPED_TRACE(failing_row);
        codec_rig f;
        // Rows before the failing one take three bytes each, so row 5 fails at byte 3 * 4 + 1 =
        // 13. The checks below then expect four codec writes, five stops and 13 bytes on the bus.
        f.nack_once(3 * (failing_row - 1) + 1);  // its address byte
        pause_counter p;
        int result = -1;
        EXPECT_EQ(captured([&] { result = AUDIO_Init(); }),
                  "[AUDIO] AUDIO_Init...\r\n[AUDIO] AUDIO_Init fail\r\n");
        EXPECT_EQ(result, 0);
        // Only the rows before the failing one reached the codec; for row 1 this is the empty
        // list.
        EXPECT_EQ(f.writes(), writes(init_table.begin(),
                                     init_table.begin() + static_cast<long>(failing_row - 1)));
        // Nothing after the failed transaction: no later write was tried.
        EXPECT_EQ(f.stops(), static_cast<int>(failing_row));
        EXPECT_EQ(f.bytes_written(), 3 * (failing_row - 1) + 1);
        EXPECT_EQ(p.count(), 11u);
        EXPECT_TRUE(p.all_of(10000));
    }
}

TEST(Codec, InitWithoutACodecGoesOnAndSkipsEveryWrite) {
    codec_rig f("i2c-nack");
    pause_counter p;
    int result = -1;
    EXPECT_EQ(captured([&] { result = AUDIO_Init(); }),
              "[AUDIO] AUDIO_Init...\r\n[AUDIO] AUDIO_Init fail\r\n");
    EXPECT_EQ(result, 0);
    // The whole traffic is one refused address byte and its stop. The other eleven rows send
    // nothing, although their pauses are still counted below.
    EXPECT_EQ(i2c_traffic(f.bus.log), "S 34 P");
    EXPECT_EQ(p.count(), 11u);
}

// The whole start-up against each way the codec and the master behave: the
// transcript, the writes and clear in order, the registers afterwards, every
// pause kept, and the stops of the transactions that gave up.
TEST(Codec, StartUpForEachCodecBehaviour) {
    for (const codec_startup_case& c : codec_startup_cases()) {
        // An empty fault text means a codec without faults; the pointer itself must not be null,
        // because its first character is read here.
        SCOPED_TRACE(*c.fault ? c.fault : "a codec that answers");
        codec_rig f(c.fault);
        pause_counter p(&f.bus);
        int init = -1, started = -1;
        // The order matters: the I2C set-up comes first, then the register table, then init_audio,
        // and the expected transcript and event list cover the three calls together.
        EXPECT_EQ(captured([&] {
                      oc_i2c_audio_init();
                      init = AUDIO_Init();
                      started = init_audio();
                  }),
                  codec_startup_transcript(c.init_result, c.vol_result));
        EXPECT_EQ(init, std::string(c.init_result) == "success" ? 1 : 0);
        // init_audio must return 1 in every case, faults included, so a codec failure shows in the
        // transcript and the registers but not in this result.
        EXPECT_EQ(started, 1);
        // Writes and the FIFO clear share one list, so this also checks where the clear falls
        // among the codec writes.
        EXPECT_EQ(f.events(), c.events);
        for (const auto& [reg, value] : c.regs) EXPECT_EQ(f.reg(reg), value) << "register " << reg;
        for (const auto& [reg, value] : c.not_regs)
            EXPECT_NE(f.reg(reg), value) << "register " << reg;

        // AUDIO_Init accounts for eleven of these whether or not it fails, as the tests above
        // show; the other eleven come from the rest of the start-up.
        EXPECT_EQ(p.count(), 22u);
        EXPECT_TRUE(p.all_of(10000));
        EXPECT_EQ(f.stops(), c.stops);

        // One FIFO clear, between the last soft-mute write and the rate write.
        std::vector<size_t> clears;
        // The FIFO block ends where the I2C block begins. Loads are collected as well as stores,
        // so a single entry proves that start-up touches the FIFO once and does nothing there but
        // clear it.
        for (size_t i = 0; i < f.bus.log.size(); i++)
            if (f.bus.log[i].addr >= FIFO_PHYS && f.bus.log[i].addr < I2C_PHYS) clears.push_back(i);
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(f.bus.log[clears[0]], W(FIFO_CLEAR_PHYS, 1));
        // The slice begins with the clear itself, which adds no text because it is not an I2C
        // command. What remains is the traffic that follows it.
        EXPECT_EQ(i2c_traffic(f.bus.since(clears[0])), c.after_clear);
    }
}

}  // namespace
