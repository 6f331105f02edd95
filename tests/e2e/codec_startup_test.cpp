// SPDX-License-Identifier: GPL-2.0-or-later
// The codec start-up of a whole program on the virtual board: the console
// transcript and the codec's registers afterwards, with a codec that answers,
// one that never does, a master that stays busy, and a codec that stops
// answering part-way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/codec_startup_cases.h"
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

TEST(CodecStartUp, TranscriptEventsAndFinalRegistersForEachCodecBehaviour) {
    for (const codec_startup_case& c : codec_startup_cases()) {
        SCOPED_TRACE(*c.fault ? c.fault : "a codec that answers");
        const startup_run r = run_floatshow(c.fault);
        EXPECT_FALSE(r.proc.timed_out);
        EXPECT_EQ(r.proc.status, 0) << r.proc.err;
        EXPECT_FALSE(r.summary.json.empty()) << "no summary.json";
        const std::string want = codec_startup_transcript(c.init_result, c.vol_result);
        EXPECT_EQ(r.startup.substr(0, want.size()), want) << r.proc.out;
        EXPECT_EQ(r.events, c.events);
        ASSERT_GE(r.regs.size(), 16u) << r.summary;
        for (const auto& [reg, value] : c.regs)
            EXPECT_EQ(r.regs[reg], long(value)) << "codec register " << reg;
        for (const auto& [reg, value] : c.not_regs)
            EXPECT_NE(r.regs[reg], long(value)) << "codec register " << reg;
    }
}

}  // namespace
