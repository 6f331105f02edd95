// SPDX-License-Identifier: GPL-2.0-or-later
// The blocks on the bus as trace.csv names them: every word of every block's
// span, read and written, and a word of memory.

#include <map>
#include <string>
#include <vector>

#include "board_rig.h"
#include "hw/memory_map.h"
#include "tests/support/captures.h"

namespace {

// Touches the words of four register blocks, each first read and then written, and checks that the
// run's trace holds exactly those accesses, in that order and under the expected names. The table
// from blocks() drives this: it gives a block's address, its span in bytes and the names of its
// words, and the test derives both the accesses and the expected rows from it. A second test reads
// addresses where no register starts and checks the error counts in the summary. Both finish the
// rig before reading its files back.
struct named_block {
    const char* block;
    uint32_t phys;
    uint32_t span;
    // Word -> name; a pair of names where a read and a write differ. Every
    // other word of the span is "unused".
    std::map<unsigned, std::pair<std::string, std::string>> words;
};

std::pair<std::string, std::string> same(const std::string& name) {
    return {name, name};
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// good.
const std::vector<named_block>& blocks() {
    static const std::vector<named_block> all = [] {
        std::vector<named_block> v;
        v.push_back({"mixer",
                     VIP_MIX_PHYS,
                     VIP_MIX_SPAN,
                     {{0, same("control")},
                      {2, same("layer1_x")},
                      {3, same("layer1_y")},
                      {4, same("layer1_enable")},
                      {5, same("layer2_x")},
                      {6, same("layer2_y")},
                      {7, same("layer2_enable")}}});
        named_block fr{"frame_reader", VIP_FRAME_READER0_PHYS, VIP_FRAME_READER0_SPAN, {}};
        fr.words[0] = same("control");
        fr.words[3] = same("active_frame");
        const char* group[] = {"base", "words", "cycles", "unused", "width", "height", "interlace"};
        // The two frame groups are seven words each and lie back to back: i = 0 names words 4 and
        // 11, i = 6 names words 10 and 17. Word 7 becomes "frame0_unused", which is not the plain
        // "unused" of a word missing from the map.
        for (unsigned i = 0; i < 7; ++i) {
            fr.words[4 + i] = same(std::string("frame0_") + group[i]);
            fr.words[11 + i] = same(std::string("frame1_") + group[i]);
        }
        v.push_back(fr);
        v.push_back({"fifo",
                     AUDIO_FIFO_PHYS,
                     AUDIO_FIFO_SPAN,
                     {{0, same("left")},
                      {1, same("right")},
                      {2, same("level")},
                      {3, same("depth")},
                      {4, same("clear")},
                      {5, same("status")}}});
        v.push_back({"i2c",
                     OC_I2C_AUDIO_PHYS,
                     OC_I2C_AUDIO_SPAN,
                     {{0, same("prescale_lo")},
                      {1, same("prescale_hi")},
                      {2, same("control")},
                      {3, {"receive", "transmit"}},
                      {4, {"status", "command"}}}});
        return v;
    }();
    return all;
}

// Pads to eight upper-case digits, so 0x10 gives "0x00000010"; the rows are compared as text.
std::string hex_address(uint32_t a) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", a);
    return text;
}

}  // namespace

TEST(BusBlocks, TraceNamesEveryWordOfEveryBlock) {
    board_rig rig("trace=1");
    std::vector<std::string> want;
    for (const named_block& nb : blocks()) {
        volatile uint32_t* base = rig.block(nb.phys);
        for (unsigned w = 0; w < nb.span / 4; ++w) {
            const auto it = nb.words.find(w);
            const std::string read = it == nb.words.end() ? "unused" : it->second.first;
            const std::string write = it == nb.words.end() ? "unused" : it->second.second;
            // The read comes first because its expected row does; the two lists must agree in
            // order too.
            reg_read(base, w);
            reg_write(base, w, 0);
            want.push_back("R," + hex_address(nb.phys + 4 * w) + "," + nb.block + "," + read);
            want.push_back("W," + hex_address(nb.phys + 4 * w) + "," + nb.block + "," + write);
        }
    }
    sim::board_read(*rig.b, AXI_BASE + 8);
    want.push_back("R," + hex_address(AXI_BASE + 8) + ",memory,word");
    rig.finish();

    const csv_table trace = read_trace(rig.dir);
    std::vector<std::string> got;
    for (const csv_row& r : trace.rows)
        got.push_back(r["rw"] + "," + r["addr"] + "," + r["block"] + "," + r["reg"]);
    EXPECT_EQ(got, want);
}

// Each block answers its own span and no more: the words around the blocks
// that no block claims are bus errors, not guest errors.
TEST(BusBlocks, AddressesBetweenAndPastTheBlocksReachNoDevice) {
    board_rig rig;
    // The word below the mixer, the first address past the I2C block, and one inside the FIFO's
    // span but halfway into its word 0.
    const uint32_t nowhere[] = {VIP_MIX_PHYS - 4, OC_I2C_AUDIO_PHYS + OC_I2C_AUDIO_SPAN,
                                AUDIO_FIFO_PHYS + 2};
    for (uint32_t phys : nowhere) EXPECT_EQ(sim::board_read(*rig.b, phys), 0u) << phys;
    rig.finish();
    const json_object summary = read_summary(rig.dir);
    EXPECT_EQ(summary["bus_errors"], 3);
    EXPECT_EQ(summary["guest_errors"], 0);
}
