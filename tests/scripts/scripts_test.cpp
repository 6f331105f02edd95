// SPDX-License-Identifier: GPL-2.0-or-later
// The scripts as a newcomer meets them: each answers -h and --help with its
// usage and status 0, and refuses a malformed argument with a message, its
// usage line and status 2 (one line, in one form: "Usage: scripts/NAME"), before it builds or
// installs anything. Their output may be sent to a file: no script opens the standard streams by
// name, which would truncate that file.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

const std::string kScripts = std::string(FLOAT_SOURCE_DIR) + "/scripts";

struct script_case {
    const char* name;
    std::vector<std::string> malformed;  // arguments it must refuse
};

void PrintTo(const script_case& c, std::ostream* os) {
    *os << c.name;
}

// Every script in scripts/, with arguments it must refuse.
const std::vector<script_case> kCases = {
    {"bench", {"three"}},
    {"bench-armhf", {"--fast"}},
    {"bench-control", {"three"}},
    {"bench-realtime", {"--fast"}},
    {"bench-view", {"0"}},
    {"capture-set", {}},
    {"check-accessors", {"objdump"}},
    {"check-format", {"--fixx"}},
    {"check-packages", {"amd64"}},
    {"check-sources", {"--all"}},
    {"compare-captures", {"/tmp"}},
    {"demo", {"--fast"}},
    {"fuzz", {"ten"}},
    {"make-audio-media", {"tests/media/audio"}},
    {"make-demo-media", {}},
    {"make-video-media", {"tests/media/video"}},
    {"package", {"i386"}},
    {"setup", {"--arm"}},
    {"soak", {"many"}},
    {"stress-window", {"--fast"}},
    {"test", {"--quick"}},
    {"test-armhf", {"--quick"}},
    {"test-packages", {"--quick"}},
};

// The scripts themselves: executable files directly in scripts/ (scripts/lib
// holds what they source).
std::set<std::string> scripts_on_disk() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kScripts)) {
        if (!e.is_regular_file()) continue;
        if (access(e.path().c_str(), X_OK) == 0) names.insert(e.path().filename().string());
    }
    return names;
}

// The lines that name a usage, whatever their case: one, "Usage: scripts/NAME ...".
void expect_one_usage_line(const std::string& text, const std::string& name) {
    std::vector<std::string> usage;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.find("usage:") != std::string::npos) usage.push_back(line);
        at = end + 1;
    }
    ASSERT_EQ(usage.size(), 1u) << name << ":\n" << text;
    EXPECT_EQ(usage[0].rfind("Usage: scripts/" + name, 0), 0u) << name << ": " << usage[0];
}

proc_result run_script(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), kScripts + "/" + name);
    // No display: a script that went on to open a window would fail, not hang.
    return run_program(args, {"DISPLAY", "WAYLAND_DISPLAY"}, FLOAT_SOURCE_DIR, 60);
}

TEST(Scripts, TheTableNamesEveryScript) {
    std::set<std::string> table;
    for (const auto& c : kCases) table.insert(c.name);
    EXPECT_EQ(table, scripts_on_disk());
}

class ScriptHelp : public testing::TestWithParam<script_case> {};

TEST_P(ScriptHelp, AnswersHelpWithItsUsage) {
    const std::string name = GetParam().name;
    for (const char* flag : {"--help", "-h"}) {
        const proc_result r = run_script(name, {flag});
        EXPECT_EQ(r.status, 0) << name << " " << flag << ": " << r.err;
        expect_one_usage_line(r.out, name);
        EXPECT_EQ(r.err, "") << name << " " << flag;
    }
}

TEST_P(ScriptHelp, RefusesAMalformedArgument) {
    const std::string name = GetParam().name;
    const proc_result r = run_script(name, GetParam().malformed);
    EXPECT_EQ(r.status, 2) << name << ": " << r.out << r.err;
    EXPECT_NE(r.err.find("scripts/" + name), std::string::npos) << name << " said:\n" << r.err;
    expect_one_usage_line(r.err, name);
    EXPECT_EQ(r.out, "") << name;
}

INSTANTIATE_TEST_SUITE_P(EveryScript, ScriptHelp, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<script_case>& i) {
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// tee /dev/stderr (or any open of /dev/stdout, /dev/stderr by name) opens
// the file the stream is redirected to afresh, truncating what was written.
TEST(Scripts, NoneOpensTheStandardStreamsByName) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(kScripts)) {
        if (!e.is_regular_file()) continue;
        const std::string text = read_file(e.path().string());
        for (const char* dev : {"/dev/stdout", "/dev/stderr"})
            EXPECT_EQ(text.find(dev), std::string::npos) << e.path() << " names " << dev;
    }
}

// scripts/check-packages sends scripts/package's lines on while it keeps
// them. With its output sent to a file, those lines must be in the file as
// they were printed, followed by what came after them. scripts/package is
// replaced by one that prints such lines and names a package that is not
// there, so the check goes on to fail at once.
TEST(Scripts, CheckPackagesKeepsItsLogInAFile) {
    const std::string tree = make_temp_dir("check-packages-log");
    ASSERT_FALSE(tree.empty());
    namespace fs = std::filesystem;
    fs::create_directories(tree + "/scripts");
    fs::copy(kScripts + "/check-packages", tree + "/scripts/check-packages");
    fs::copy(kScripts + "/lib", tree + "/scripts/lib", fs::copy_options::recursive);
    {
        std::ofstream p(tree + "/scripts/package");
        p << "#!/bin/sh\n"
             "echo 'package: building the release preset...'\n"
             "echo 'float Architecture: amd64'\n"
             "echo '  Depends: libc6'\n"
             "echo '"
          << tree << "/no-such-package_amd64.deb'\n";
    }
    fs::permissions(tree + "/scripts/package", fs::perms::owner_all, fs::perm_options::add);

    const proc_result r =
        run_program({"/bin/bash", "-c", "scripts/check-packages >log 2>&1"}, {}, tree, 60);
    EXPECT_NE(r.status, 0);
    const std::string log = read_file(tree + "/log");
    EXPECT_EQ(log.find('\0'), std::string::npos) << "NUL bytes in the log";
    const std::string printed =
        "package: building the release preset...\n"
        "float Architecture: amd64\n"
        "  Depends: libc6\n" +
        tree + "/no-such-package_amd64.deb\n";
    EXPECT_EQ(log.rfind(printed, 0), 0u) << "the log:\n" << log;
    EXPECT_NE(log.find("=== lintian ==="), std::string::npos) << "the log:\n" << log;
}

}  // namespace
