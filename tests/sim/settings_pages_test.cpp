// SPDX-License-Identifier: GPL-2.0-or-later
// float-virtual-board(7) and README held to the table of settings and
// faults: the same items in the same order, and the defaults and ranges the
// help names said there too. The page's FILES section held to the capture
// files' names, the columns of events.csv and trace.csv and the keys of
// summary.json, as their writers have them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "sim/board/board_parts.h"
#include "sim/board/settings_table.h"
#include "sim/capture/capture_names.h"
#include "sim/capture/events.h"
#include "sim/capture/summary.h"
#include "sim/capture/trace.h"
#include "sim/control/control_table.h"
#include "tests/support/process.h"

using namespace sim;

namespace {

// An item of a page and the text that explains it, without the markup.
struct page_item {
    std::string item;
    std::string text;
};

const std::string kManPage = FLOAT_SOURCE_DIR "/man/float-virtual-board.7.scd";
const std::string kReadme = FLOAT_SOURCE_DIR "/README.md";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// scdoc's bold and underline marks and markdown's code quotes go; an
// underscore inside a word (bus_ns) is the word's own.
std::string plain(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool inside = i > 0 && i + 1 < s.size() && std::isalnum((unsigned char)s[i - 1]) &&
                            std::isalnum((unsigned char)s[i + 1]);
        if (c == '*' || c == '`' || (c == '_' && !inside)) continue;
        out.push_back(c);
    }
    return out;
}

// The entries of a man page section (# NAME up to the next heading): an
// entry's item is on a line of its own after "|[ " or "|  ", its text on
// the lines after it.
std::vector<page_item> man_section(const std::string& heading) {
    std::vector<page_item> items;
    bool in = false;
    for (const std::string& line : lines_of(read_file(kManPage))) {
        if (line.starts_with("# ")) {
            in = line == "# " + heading;
            continue;
        }
        if (!in) continue;
        if (line.starts_with("|[ ") || line.starts_with("|  ")) {
            items.push_back({plain(line.substr(3)), ""});
        } else if (!items.empty() && (line.starts_with(":< ") || line.starts_with(":  ") ||
                                      line.starts_with("   "))) {
            items.back().text += plain(line.substr(3)) + " ";
        }
    }
    return items;
}

// The items of a man page subsection (## NAME inside # SECTION) up to the
// next heading of either level.
std::vector<std::string> man_subsection(const std::string& section, const std::string& name) {
    std::vector<std::string> items;
    bool in_section = false, in = false;
    for (const std::string& line : lines_of(read_file(kManPage))) {
        if (line.starts_with("# ")) {
            in_section = line == "# " + section;
            in = false;
            continue;
        }
        if (line.starts_with("## ")) {
            in = in_section && line == "## " + name;
            continue;
        }
        if (in && (line.starts_with("|[ ") || line.starts_with("|  ")))
            items.push_back(plain(line.substr(3)));
    }
    return items;
}

template <typename List>
std::vector<std::string> strings_of(const List& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// The rows of README's settings table: the first column holds one item or
// several joined by " or ".
std::vector<page_item> readme_settings() {
    std::vector<page_item> items;
    bool in = false;
    for (const std::string& line : lines_of(read_file(kReadme))) {
        if (line == "| setting | meaning |") {
            in = true;
            continue;
        }
        if (!in || line.starts_with("|---")) continue;
        if (!line.starts_with("| ")) break;
        const size_t bar = line.find(" | ", 2);
        const std::string first = line.substr(2, bar - 2);
        const std::string text = plain(line.substr(bar + 3));
        for (size_t at = 0; at <= first.size();) {
            const size_t end = std::min(first.find(" or ", at), first.size());
            items.push_back({plain(first.substr(at, end - at)), text});
            at = end + 4;
        }
    }
    return items;
}

// The quoted names of README's paragraph that begins "Faults:".
std::vector<std::string> readme_faults() {
    const std::string text = read_file(kReadme);
    const size_t from = text.find("\nFaults: ");
    if (from == std::string::npos) return {};
    const std::string para = text.substr(from, text.find("\n\n", from) - from);
    std::vector<std::string> names;
    const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator m(para.begin(), para.end(), quoted), end; m != end; ++m)
        names.push_back((*m)[1]);
    return names;
}

// A help line as FLOAT_BOARD=help prints it, and the range its row takes.
struct shown_line {
    std::string item;
    std::string meaning;
    std::string range;  // empty for a row that takes no number
};

std::vector<shown_line> setting_lines() {
    std::vector<shown_line> lines;
    for (const board_setting& row : board_setting_table())
        for (const help_line& l : row.help)
            if (!l.item.empty())
                lines.push_back({std::string(l.item), help_meaning(row, l),
                                 &l == &row.help[0] ? setting_range(row) : ""});
    return lines;
}

std::vector<std::string> items_of(const std::vector<page_item>& page) {
    std::vector<std::string> items;
    for (const page_item& p : page) items.push_back(p.item);
    return items;
}

// "default X" in a help line's parenthesis: X is what the pages must give
// as the default.
std::string default_of(std::string_view meaning) {
    const std::string m(meaning);
    std::smatch found;
    if (!std::regex_search(m, found, std::regex(R"([(,] ?default ([^,); ]+))"))) return "";
    return found[1];
}

void expect_same_items_and_defaults(const std::vector<page_item>& page, const std::string& name) {
    std::vector<std::string> want;
    for (const shown_line& l : setting_lines()) want.emplace_back(l.item);
    ASSERT_EQ(items_of(page), want) << name << " lists other settings than FLOAT_BOARD=help";
    const std::vector<shown_line> lines = setting_lines();
    size_t defaults = 0, ranges = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string d = default_of(lines[i].meaning);
        if (!d.empty()) {
            ++defaults;
            EXPECT_NE(page[i].text.find("default " + d), std::string::npos)
                << name << ": " << page[i].item << " does not say its default " << d << ": "
                << page[i].text;
        }
        if (!lines[i].range.empty()) {
            ++ranges;
            EXPECT_NE(page[i].text.find(lines[i].range), std::string::npos)
                << name << ": " << page[i].item << " does not say its range " << lines[i].range
                << ": " << page[i].text;
        }
    }
    // The number rows and the two texts with a default of their own.
    EXPECT_GE(defaults, 7u) << name;
    EXPECT_GE(ranges, 6u) << name;
}

}  // namespace

TEST(SettingsPages, TheManPageListsEverySettingInTheTablesOrder) {
    expect_same_items_and_defaults(man_section("SETTINGS"), "float-virtual-board(7)");
}

TEST(SettingsPages, READMEsTableListsEverySettingInTheTablesOrder) {
    expect_same_items_and_defaults(readme_settings(), "README");
}

TEST(SettingsPages, BothPagesListEveryFaultInTheTablesOrder) {
    std::vector<std::string> want;
    for (const board_fault& row : board_fault_table()) want.emplace_back(row.help.item);
    EXPECT_EQ(items_of(man_section("FAULTS")), want);
    EXPECT_EQ(readme_faults(), want);
}

TEST(SettingsPages, TheReadersFindWhatIsThere) {
    // The readers themselves, on a setting the pages say in their own words.
    const std::vector<page_item> man = man_section("SETTINGS");
    ASSERT_FALSE(man.empty());
    EXPECT_EQ(man[0].item, "out=DIR");
    EXPECT_NE(man[0].text.find("default board-out"), std::string::npos) << man[0].text;
    const std::vector<page_item> readme = readme_settings();
    ASSERT_GE(readme.size(), 3u);
    EXPECT_EQ(readme[1].item, "pace=realtime");
    EXPECT_EQ(readme[2].item, "pace=fast");
    EXPECT_EQ(readme[1].text, readme[2].text);
    EXPECT_EQ(plain("*bus_ns=*_N_ `x`"), "bus_ns=N x");
    EXPECT_EQ(default_of("sample FIFO depth in pairs (1 to 1048576, default 256)"), "256");
    EXPECT_EQ(default_of("capture folder, made if missing (default board-out)"), "board-out");
    EXPECT_EQ(default_of("board time is wall time (the default)"), "");
}

TEST(SettingsPages, TheManPagesControlSectionListsTheControlTable) {
    std::vector<std::string> want;
    for (const control_command_row& row : control_command_table()) want.emplace_back(row.name);
    for (const control_event_row& row : control_event_table()) want.emplace_back(row.name);
    for (std::string_view name : run_time_fault_names()) want.emplace_back(name);
    EXPECT_EQ(items_of(man_section("CONTROL")), want);
    // A run-time fault is one that fault= takes.
    for (std::string_view name : run_time_fault_names()) {
        bool listed = false;
        for (const board_fault& row : board_fault_table()) listed |= row.help.item == name;
        EXPECT_TRUE(listed) << name;
    }
}

TEST(FilesPage, NamesEveryColumnAndKeyAsTheWritersHaveThem) {
    EXPECT_EQ(man_subsection("FILES", "events.csv"), strings_of(EVENTS_COLUMNS));
    EXPECT_EQ(man_subsection("FILES", "trace.csv"), strings_of(TRACE_COLUMNS));
    EXPECT_EQ(man_subsection("FILES", "summary.json"), strings_of(summary_key_names()));
    // The reader finds the subsections it is asked for, and only those.
    EXPECT_FALSE(man_subsection("FILES", "events.csv rows").empty());
    EXPECT_TRUE(man_subsection("SETTINGS", "events.csv").empty());
}

TEST(FilesPage, ListsEveryCaptureFile) {
    const std::vector<page_item> files = man_section("FILES");
    for (const char* name :
         {AUDIO_FILE, CONTACT_FILE, EVENTS_FILE, SUMMARY_FILE, FRAMES_FILE, TRACE_FILE}) {
        const bool listed = std::any_of(files.begin(), files.end(),
                                        [&](const page_item& f) { return f.item == name; });
        EXPECT_TRUE(listed) << name;
    }
    const std::string readme = read_file(kReadme);
    EXPECT_NE(readme.find("float-virtual-board(7), section FILES"), std::string::npos)
        << "README points to the page's FILES section";
}
