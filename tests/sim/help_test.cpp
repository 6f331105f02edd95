// SPDX-License-Identifier: GPL-2.0-or-later
// FLOAT_BOARD=help's lines against the parser: every line of a setting
// names its key, what a line shows is taken, and every fault it names is
// one the parser takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/board/settings.h"
#include "sim/board/settings_help.h"
#include "sim/board/settings_table.h"
#include "sim/control/control_table.h"

using namespace sim;

TEST(SettingsHelp, EveryLineOfASettingNamesItsKey) {
    for (const board_setting& row : board_setting_table()) {
        EXPECT_FALSE(row.help[0].item.empty()) << row.key;
        for (const help_line& l : row.help) {
            if (l.item.empty()) continue;
            EXPECT_TRUE(l.item.starts_with(std::string(row.key) + "="))
                << row.key << ": " << l.item;
            EXPECT_FALSE(l.meaning.empty()) << l.item;
        }
    }
}

TEST(SettingsHelp, AValueShownAsItIsWrittenIsTaken) {
    // Lines whose value is not a placeholder in capitals (DIR, N, ...).
    size_t taken = 0;
    for (const board_setting& row : board_setting_table()) {
        for (const help_line& l : row.help) {
            const std::string_view value = l.item.substr(l.item.find('=') + 1);
            if (l.item.empty() || value.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == 0) continue;
            const std::string item(l.item);
            EXPECT_EQ(parse_board_settings(item.c_str()).error, "") << item;
            ++taken;
        }
    }
    EXPECT_GE(taken, 10u);
}

TEST(SettingsHelp, EveryFaultListedIsAccepted) {
    std::string all;
    for (const board_fault& row : board_fault_table()) {
        std::string name(row.help.item);
        if (name.ends_with("@N")) name.replace(name.size() - 1, 1, "3");
        const parsed_settings c = parse_board_settings(("fault=" + name).c_str());
        EXPECT_EQ(c.error, "") << name;
        all += (all.empty() ? "" : ", ") + std::string(row.help.item);
    }
    // The parser's own list, as its refusal names it.
    const parsed_settings bad = parse_board_settings("fault=nope");
    EXPECT_NE(bad.error.find("(" + all + ")"), std::string::npos) << bad.error << "\n" << all;
}

TEST(SettingsHelp, PrintsALineForEachFormOfEverySettingThenTheFaults) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    print_settings_help(out);
    fclose(out);
    const std::string printed(text, size);
    free(text);
    size_t lines = 7;  // the seven headings
    for (const board_setting& row : board_setting_table())
        for (const help_line& l : row.help) lines += l.item.empty() ? 0 : 1;
    lines += board_fault_table().size() + figures_help().size() + timeline_help().size();
    lines += control_command_table().size() + control_event_table().size();
    EXPECT_EQ(size_t(std::count(printed.begin(), printed.end(), '\n')), lines) << printed;
    // A setting's second form has a line of its own, as the first has.
    for (const char* line :
         {"\n    pace=realtime    board time is wall time (the default)\n",
          "\n    pace=fast        board time is virtual and deterministic\n",
          "\n  faults:\n    open             opening the memory device fails\n",
          "\n    pass_gaps        the pauses between a player's passes, not "
          "underruns\n",
          "chrome://tracing):\n    main, video      a track a thread: fifo wait, "
          "i2c wait, usleep, picture\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
}
