// Faults of the running board and what the programs make of them, and the
// choice of the board through FLOAT_BOARD. The memory-device and thread
// faults are covered with the start-up runs.

#include <sys/stat.h>

#include "board_support.h"

using namespace board_e2e;

namespace {

struct fault_run {
    std::string out;
    proc_result r;
    std::string summary, events;
};

fault_run run_with(const std::string& settings, const std::vector<std::string>& args = {}) {
    fault_run f;
    f.out = make_temp_dir("fault");
    std::vector<std::string> argv = {FLOATSHOW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    f.r = run_program(argv, {board_env(f.out, settings)}, media_dir(), 300);
    f.summary = read_file(f.out + "/summary.json");
    f.events = read_file(f.out + "/events.csv");
    return f;
}

}  // namespace

TEST(BoardFaults, ACodecThatStopsAcknowledgingFailsTheSetUp) {
    // i2c-nack: nothing reaches the codec. i2c-nack@7: the first two writes
    // (three bytes each) land, then the set-up gives up.
    const struct {
        const char* fault;
        size_t codec_writes;
    } cases[] = {{"i2c-nack", 0}, {"i2c-nack@7", 2}, {"i2c-busy", 0}};
    for (const auto& c : cases) {
        const fault_run f = run_with(std::string("stop=1,fault=") + c.fault);
        EXPECT_EQ(f.r.status, 0) << c.fault;
        EXPECT_NE(f.r.out.find("[AUDIO] AUDIO_Init fail\r\n"), std::string::npos) << c.fault;
        EXPECT_NE(f.r.out.find("[AUDIO] set Line-Out vol(79,79) fail\r\n"), std::string::npos)
            << c.fault;
        EXPECT_EQ(events_of(f.events, "codec").size(), c.codec_writes) << c.fault;
        EXPECT_EQ(field(f.summary, "sample_pairs"), "0") << c.fault << ": the codec never plays";
    }
}

TEST(BoardFaults, AFifoThatNeverDrainsGivesChipErrorsAndOverruns) {
    const fault_run f = run_with("stop=2,fault=fifo-full");
    EXPECT_EQ(f.r.status, 0);
    EXPECT_NE(f.r.out.find("audio chip error...\n"), std::string::npos);
    EXPECT_GT(std::stol(field(f.summary, "overruns")), 0);
    EXPECT_EQ(field(f.summary, "sample_pairs"), "0");
}

TEST(BoardChoice, BadValuesEndWithStatus1BeforeAnythingHappens) {
    const char* values[] = {
        "hw", "virt",    "virtual,pace=slow", "virtual,nosuch=1", "virtual,fault=bogus",
        "",   "Virtual", "hw,extra",          "virtual,stop=x"};
    for (const char* v : values) {
        const std::string dir = make_temp_dir("choice");
        const proc_result r =
            run_program({FLOATSHOW_PATH}, {std::string("FLOAT_BOARD=") + v}, dir, 60);
        EXPECT_EQ(r.status, 1) << v;
        EXPECT_EQ(r.out, "") << v;
        EXPECT_EQ(r.err.rfind("FLOAT_BOARD=", 0), 0u) << v << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        struct stat st {};
        EXPECT_NE(stat((dir + "/board-out").c_str(), &st), 0) << v << ": nothing made";
    }
}

TEST(BoardChoice, StartAndEndLinesOnStandardErrorOnly) {
    const std::string dir = make_temp_dir("lines");
    const proc_result r =
        run_program({FLOATSHOW_PATH, "missing.m2v", "x"},
                    {"FLOAT_BOARD=virtual,pace=fast,out=" + dir + "/o"}, media_dir(), 60);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("virtual board: pace=fast, captures in " + dir + "/o\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("virtual board: the program ended (status 0) after "), std::string::npos)
        << r.err;
    // Apart from the program's own "Could not open file" on stdout, nothing.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(r.out.find("virtual board"), std::string::npos);
}
