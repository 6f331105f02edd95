// The codec start-up of a whole program on the virtual board: the console
// transcript and the codec's registers afterwards, with a codec that answers,
// one that never does, a master that stays busy, and a codec that stops
// answering part-way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/transcripts.h"

namespace {

// The codec writes and FIFO clears of events.csv, in order, as
// "reg=value" and "clear" items, e.g. "15=0x000 9=0x000 ... clear 8=0x022".
std::string codec_events(const csv_table& events) {
    std::string out;
    for (const csv_row& row : events.rows) {
        std::string item;
        if (row["event"] == "codec") item = row["reg"] + "=" + row["value"];
        if (row["event"] == "fifo-clear") item = "clear";
        if (!item.empty()) out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

struct startup_run {
    proc_result proc;
    std::string events;
    json_object summary;
    std::vector<long> regs;
    std::string startup;  // standard output from the I2C set-up on
};

// floatshow in an empty folder: without media the video thread and the
// player end at once, so the run is the start-up and little else.
startup_run run_floatshow(const std::string& fault) {
    const board_run run =
        run_on_board({FLOATSHOW_PATH}, "stop=1" + (fault.empty() ? "" : ",fault=" + fault), "", 60);
    startup_run r;
    r.proc = run.proc;
    r.summary = run.summary();
    r.events = codec_events(run.events());
    const nlohmann::json regs = r.summary["codec_registers"];
    if (regs.is_array())
        for (const auto& v : regs) r.regs.push_back(v.get<long>());
    const auto from = r.proc.out.find("\n prescale");
    if (from != std::string::npos) r.startup = r.proc.out.substr(from);
    return r;
}

void expect_started(const startup_run& r) {
    EXPECT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_FALSE(r.summary.json.empty()) << "no summary.json";
}

struct reg_value {
    int reg;
    long value;
};

void expect_regs(const startup_run& r, const std::vector<reg_value>& want) {
    ASSERT_GE(r.regs.size(), 16u) << r.summary;
    for (const auto& w : want) EXPECT_EQ(r.regs[w.reg], w.value) << "codec register " << w.reg;
}

void expect_transcript(const startup_run& r, const std::string& want) {
    EXPECT_EQ(r.startup.substr(0, want.size()), want) << r.proc.out;
}

TEST(CodecStartUp, TranscriptAndFinalRegisters) {
    const startup_run r = run_floatshow("");
    expect_started(r);
    expect_transcript(r, codec_startup_transcript("success", "success"));
    // AUDIO_Init's rows, then init_audio's steps with the FIFO clear before
    // the rate.
    EXPECT_EQ(r.events,
              "15=0x000 9=0x000 0=0x017 1=0x017 2=0x05B 3=0x05B 4=0x03D 5=0x000 6=0x000 7=0x042 "
              "8=0x002 9=0x001 "
              "9=0x000 5=0x008 4=0x016 0=0x097 1=0x097 5=0x000 2=0x079 3=0x079 5=0x000 clear "
              "8=0x022 9=0x001");
    expect_regs(r, {{0, 0x97},
                    {1, 0x97},
                    {2, 0x79},
                    {3, 0x79},
                    {4, 0x16},
                    {5, 0x00},
                    {6, 0x00},
                    {7, 0x42},
                    {8, 0x22},
                    {9, 0x01}});
}

// Every transaction gives up: start-up says so and the program goes on
// instead of hanging; no start-up value reaches the codec, only the clear.
void expect_fail_and_go_on(const char* fault) {
    const startup_run r = run_floatshow(fault);
    expect_started(r);
    expect_transcript(r, codec_startup_transcript("fail", "fail"));
    EXPECT_EQ(r.events, "clear");
    ASSERT_GE(r.regs.size(), 16u) << r.summary;
    EXPECT_NE(r.regs[4], 0x16);
    EXPECT_NE(r.regs[7], 0x42);
    EXPECT_NE(r.regs[8], 0x22);
    EXPECT_NE(r.regs[9], 0x01);
}

TEST(CodecStartUp, CodecNeverAcknowledging) {
    expect_fail_and_go_on("i2c-nack");
}

TEST(CodecStartUp, MasterStayingBusy) {
    expect_fail_and_go_on("i2c-busy");
}

// The codec goes deaf part-way: every write before that byte lands, the
// transaction holding it gives up, and each later one gives up in turn
// without hanging. AUDIO_Init's 12 rows are bytes 1 to 36.
TEST(CodecStartUp, CodecDeafFromAGivenByte) {
    const std::string init_rows =
        "15=0x000 9=0x000 0=0x017 1=0x017 2=0x05B 3=0x05B 4=0x03D 5=0x000 6=0x000 7=0x042 8=0x002 "
        "9=0x001";
    struct {
        const char* fault;
        const char* init_result;
        std::string events;
        std::vector<reg_value> regs;
    } cases[] = {
        // init_audio's first byte: the registers keep AUDIO_Init's values.
        {"i2c-nack@37",
         "success",
         init_rows + " clear",
         {{0, 0x17},
          {1, 0x17},
          {2, 0x5B},
          {3, 0x5B},
          {4, 0x3D},
          {5, 0x00},
          {6, 0x00},
          {7, 0x42},
          {8, 0x02},
          {9, 0x01}}},
        // The second write of AUDIO_LineInMute(1): the left side is muted,
        // the right is not, and the interface stays off.
        {"i2c-nack@49",
         "success",
         init_rows + " 9=0x000 5=0x008 4=0x016 0=0x097 clear",
         {{0, 0x97},
          {1, 0x17},
          {2, 0x5B},
          {3, 0x5B},
          {4, 0x16},
          {5, 0x08},
          {6, 0x00},
          {7, 0x42},
          {8, 0x02},
          {9, 0x00}}},
        // The register byte of AUDIO_Init's first row.
        {"i2c-nack@2", "fail", "clear", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const startup_run r = run_floatshow(c.fault);
        expect_started(r);
        expect_transcript(r, codec_startup_transcript(c.init_result, "fail"));
        EXPECT_EQ(r.events, c.events);
        expect_regs(r, c.regs);
    }
}

}  // namespace

namespace {

// One byte goes unacknowledged: the transaction holding it gives up with a
// stop, and the very next transaction reaches the codec.
TEST(CodecStartUp, TheTransactionAfterAGiveUpWorks) {
    const std::string init_audio_writes =
        "5=0x008 4=0x016 0=0x097 1=0x097 5=0x000 2=0x079 3=0x079 5=0x000 clear 8=0x022 9=0x001";
    struct {
        const char* fault;
        const char* init_result;
        std::string events;
    } cases[] = {
        // The register byte of AUDIO_Init's first row: AUDIO_Init skips the
        // rest and fails, init_audio's writes all land.
        {"i2c-nack-once@2", "fail", "9=0x000 " + init_audio_writes},
        // The address byte of init_audio's first write: only that one is lost.
        {"i2c-nack-once@37", "success",
         "15=0x000 9=0x000 0=0x017 1=0x017 2=0x05B 3=0x05B 4=0x03D 5=0x000 6=0x000 7=0x042 "
         "8=0x002 9=0x001 " +
             init_audio_writes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const startup_run r = run_floatshow(c.fault);
        expect_started(r);
        expect_transcript(r, codec_startup_transcript(c.init_result, "success"));
        EXPECT_EQ(r.events, c.events);
        expect_regs(r, {{0, 0x97},
                        {1, 0x97},
                        {2, 0x79},
                        {3, 0x79},
                        {4, 0x16},
                        {5, 0x00},
                        {8, 0x22},
                        {9, 0x01}});
    }
}

}  // namespace
