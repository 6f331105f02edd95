// SPDX-License-Identifier: GPL-2.0-or-later
// FLOAT_BOARD=help's lines against the parser: one line for every setting
// key, and every fault it names is one the parser takes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sim/board/settings.h"
#include "sim/board/settings_help.h"

using namespace sim;

TEST(SettingsHelp, EveryKeyHasALineAndEveryLineAKey) {
    std::string keys(board_setting_keys());
    size_t listed = 0;
    for (size_t at = 0; at < keys.size();) {
        const size_t end = std::min(keys.find(", ", at), keys.size());
        const std::string key = keys.substr(at, end - at);
        bool found = false;
        for (const help_line& l : settings_help()) found |= l.item.starts_with(key + "=");
        EXPECT_TRUE(found) << key;
        ++listed;
        at = end + 2;
    }
    for (const help_line& l : settings_help()) {
        const std::string key(l.item.substr(0, l.item.find('=')));
        EXPECT_NE(keys.find(key), std::string::npos) << l.item;
    }
    EXPECT_GE(settings_help().size(), listed);
}

TEST(SettingsHelp, EveryFaultListedIsAccepted) {
    std::string all;
    for (const help_line& l : faults_help()) {
        std::string name(l.item);
        if (name.ends_with("@N")) name.replace(name.size() - 1, 1, "3");
        const board_choice c = parse_board_choice(("virtual,fault=" + name).c_str(), false);
        EXPECT_EQ(c.kind, board_kind::virt) << name << ": " << c.error;
        all += (all.empty() ? "" : ", ") + std::string(l.item);
    }
    // The parser's own list, as its refusal names it.
    const board_choice bad = parse_board_choice("virtual,fault=nope", false);
    EXPECT_NE(bad.error.find("(" + all + ")"), std::string::npos) << bad.error << "\n" << all;
}
