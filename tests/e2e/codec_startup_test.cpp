// The codec start-up of a whole program on the virtual board: the console
// transcript and the codec's registers afterwards, with a codec that answers,
// one that never does, a master that stays busy, and a codec that stops
// answering part-way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/transcripts.h"

namespace {

// The integers of a flat JSON array value, e.g. "codec_registers": [0, 23].
std::vector<long> json_int_array(const std::string& json, const std::string& key) {
    std::vector<long> out;
    const auto at = json.find("\"" + key + "\"");
    if (at == std::string::npos) return out;
    const auto open = json.find('[', at);
    const auto close = json.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return out;
    const std::string body = json.substr(open + 1, close - open - 1);
    const char* p = body.c_str();
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t' || *p == '\r' || *p == '"') p++;
        if (!*p) break;
        char* end = nullptr;
        const long v = strtol(p, &end, 0);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}

// The codec writes and FIFO clears of events.csv, in order, as
// "reg=value" and "clear" items, e.g. "15=0x000 9=0x000 ... clear 8=0x022".
std::string codec_events(const std::string& csv) {
    std::string out;
    size_t at = 0;
    while (at < csv.size()) {
        size_t end = csv.find('\n', at);
        if (end == std::string::npos) end = csv.size();
        std::vector<std::string> cols;
        size_t from = at;
        for (;;) {
            const size_t comma = csv.find(',', from);
            if (comma == std::string::npos || comma > end) {
                cols.push_back(csv.substr(from, end - from));
                break;
            }
            cols.push_back(csv.substr(from, comma - from));
            from = comma + 1;
        }
        std::string item;
        if (cols.size() > 7 && cols[1] == "codec") item = cols[6] + "=" + cols[7];
        if (cols.size() > 1 && cols[1] == "fifo-clear") item = "clear";
        if (!item.empty()) out += (out.empty() ? "" : " ") + item;
        at = end + 1;
    }
    return out;
}

struct board_run {
    proc_result proc;
    std::string events;
    std::string summary;
    std::vector<long> regs;
    std::string startup;  // standard output from the I2C set-up on
};

// floatshow in an empty folder: without media the video thread and the
// player end at once, so the run is the start-up and little else. The board
// is always named explicitly: these runs must never reach real hardware.
board_run run_floatshow(const std::string& tag, const std::string& fault) {
    board_run r;
    const std::string dir = make_temp_dir(tag);
    const std::string out = dir + "/out";
    std::string board = "FLOAT_BOARD=virtual,pace=fast,stop=1,out=" + out;
    if (!fault.empty()) board += ",fault=" + fault;
    r.proc = run_program({FLOATSHOW_PATH}, {board}, dir, 60);
    r.summary = read_file(out + "/summary.json");
    r.events = codec_events(read_file(out + "/events.csv"));
    r.regs = json_int_array(r.summary, "codec_registers");
    const auto from = r.proc.out.find("\n prescale");
    if (from != std::string::npos) r.startup = r.proc.out.substr(from);
    return r;
}

void expect_started(const board_run& r) {
    EXPECT_FALSE(r.proc.timed_out);
    EXPECT_EQ(r.proc.status, 0) << r.proc.err;
    EXPECT_FALSE(r.summary.empty()) << "no summary.json";
}

struct reg_value {
    int reg;
    long value;
};

void expect_regs(const board_run& r, const std::vector<reg_value>& want) {
    ASSERT_GE(r.regs.size(), 16u) << r.summary;
    for (const auto& w : want) EXPECT_EQ(r.regs[w.reg], w.value) << "codec register " << w.reg;
}

void expect_transcript(const board_run& r, const std::string& want) {
    EXPECT_EQ(r.startup.substr(0, want.size()), want) << r.proc.out;
}

TEST(CodecStartUp, TranscriptAndFinalRegisters) {
    const board_run r = run_floatshow("codec-ok", "");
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
    const board_run r = run_floatshow(std::string("codec-") + fault, fault);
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
        const board_run r = run_floatshow(std::string("codec-") + c.fault, c.fault);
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
        const board_run r = run_floatshow(std::string("codec-") + c.fault, c.fault);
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
