// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' own options and how they find and load the virtual board:
// --help and --version, FLOAT_BOARD=help, the module beside the program or
// named by FLOAT_VIRTUAL_BOARD, and a program without its module.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

namespace {

const std::string kShow = FLOATSHOW_PATH;
const std::string kJuke = FLOATJUKE_PATH;
const std::string kModule = FLOAT_BOARD_MODULE_PATH;
const std::string kNotInstalled = "virtual board: not installed (no ";
const std::string kPackage = "); it is in the package float-virtual-board\n";

bool starts_with(const std::string& s, const std::string& head) {
    return s.compare(0, head.size(), head) == 0;
}

void copy_file(const std::string& from, const std::string& to) {
    const proc_result r = run_program({"/bin/cp", from, to}, {});
    ASSERT_EQ(r.status, 0) << r.err;
}

// bin/PROGRAM under `root`, and the module at lib/<multiarch>/float/ when
// `with_module`: the layout of the packages.
std::string lay_out(const std::string& root, const std::string& program, bool with_module) {
    const std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0755);
    const std::string exe = bin + program.substr(program.rfind('/'));
    copy_file(program, exe);
    if (with_module) {
        std::string dir = root;
        for (const char* part : {"/lib", "/" FLOAT_MULTIARCH, "/float"}) {
            dir += part;
            mkdir(dir.c_str(), 0755);
        }
        copy_file(kModule, dir + "/virtual-board.so");
    }
    return exe;
}

}  // namespace

TEST(ProgramOptions, HelpAndVersionComeFirstAndTouchNoBoard) {
    for (const auto& prog : {kShow, kJuke}) {
        const std::string name = prog.substr(prog.rfind('/') + 1);
        // A board value that would be refused: the options do not get that far.
        const proc_result help = run_program({prog, "--help", "x"}, {"FLOAT_BOARD=bogus"});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_TRUE(starts_with(help.out, "usage: " + name + " [VIDEO")) << help.out;
        EXPECT_NE(help.out.find("FLOAT_BOARD=help"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        const proc_result version = run_program({prog, "--version"}, {"FLOAT_BOARD=bogus"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, name + " " FLOAT_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(ProgramOptions, AFileNamedLikeAnOptionIsReachedByItsPath) {
    const std::string dir = make_temp_dir("options");
    const std::string board = "FLOAT_BOARD=virtual,pace=fast,quiet=1,stop=1,out=" + dir + "/out";
    const proc_result show = run_program({kShow, "./--help"}, {board}, dir, 60);
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("argv[1]=./--help\r\n"), std::string::npos) << show.out;
    // Only the first argument is an option: here --help is floatjuke's audio
    // file, whose name says neither WAV nor MP3.
    const proc_result juke = run_program({kJuke, "none.m2v", "--help"}, {board}, dir, 60);
    EXPECT_EQ(juke.status, 255) << juke.out << juke.err;
    EXPECT_EQ(juke.out.find("usage:"), std::string::npos);
}

TEST(BoardChoice, ProgramsRefuseOtherValuesBeforeLoadingAnything) {
    const struct {
        const char* value;
        const char* message;
    } cases[] = {
        {"bogus", "FLOAT_BOARD=bogus: expected hw or virtual[,key=value...]\n"},
        {"virtualx", "FLOAT_BOARD=virtualx: expected hw or virtual[,key=value...]\n"},
        {"", "FLOAT_BOARD=: expected hw or virtual[,key=value...]\n"},
        {"hw",
         "FLOAT_BOARD=hw: this build is not for the board; it would map this computer's "
         "physical memory (use FLOAT_BOARD=virtual)\n"},
    };
    for (const auto& c : cases) {
        // No module to be found: the refusal cannot have come from it.
        const proc_result r = run_program(
            {kShow}, {std::string("FLOAT_BOARD=") + c.value, "FLOAT_VIRTUAL_BOARD=/nonexistent"});
        EXPECT_EQ(r.status, 1) << c.value;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

TEST(BoardModule, BoardHelpListsTheChoicesThenTheModulesSettings) {
    const proc_result r = run_program({kJuke}, {"FLOAT_BOARD=help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(starts_with(r.out,
                            "FLOAT_BOARD chooses the board, once at start-up:\n"
                            "  hw                      the real board through /dev/mem"))
        << r.out;
    for (const char* part : {"\n  virtual[,key=value...]  ", "\n  help                    ",
                             "\n  settings of the virtual board", "\n    stop=SECONDS     ",
                             "\n  faults:\n", "\n    i2c-nack@N       "})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;

    // Without the module the choices are still listed, and where the rest is.
    const proc_result bare =
        run_program({kJuke}, {"FLOAT_BOARD=help", "FLOAT_VIRTUAL_BOARD=/nonexistent.so"});
    EXPECT_EQ(bare.status, 0);
    const std::string choices = r.out.substr(0, r.out.find("  settings of"));
    EXPECT_EQ(bare.out, choices + kNotInstalled + "/nonexistent.so" + kPackage);
}

TEST(BoardModule, FoundBesideTheProgramAsInstalledOrNamed) {
    const std::string root = make_temp_dir("layout");
    const std::string exe = lay_out(root, kShow, true);
    const std::string out = root + "/out";
    const std::string board = "FLOAT_BOARD=virtual,pace=fast,quiet=1,stop=1,out=" + out;
    const proc_result r = run_program({exe, "none.m2v"}, {board, "FLOAT_VIRTUAL_BOARD"}, root, 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(access((out + "/summary.json").c_str(), F_OK), 0);

    // The program alone, as when only the board package is installed.
    const std::string bare_root = make_temp_dir("layout-bare");
    const std::string bare = lay_out(bare_root, kShow, false);
    const proc_result missing =
        run_program({bare, "none.m2v"}, {board, "FLOAT_VIRTUAL_BOARD"}, bare_root, 60);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, kNotInstalled + bare_root +
                               "/bin/../lib/" FLOAT_MULTIARCH "/float/virtual-board.so" + kPackage);

    // FLOAT_VIRTUAL_BOARD names the module wherever it is.
    const proc_result named =
        run_program({bare, "none.m2v"}, {board, "FLOAT_VIRTUAL_BOARD=" + kModule}, bare_root, 60);
    EXPECT_EQ(named.status, 0) << named.err;
}

TEST(BoardModule, AFileThatIsNoModuleIsRefused) {
    const std::string dir = make_temp_dir("not-a-module");
    const proc_result r = run_program(
        {kShow}, {"FLOAT_BOARD=virtual,quiet=1", "FLOAT_VIRTUAL_BOARD=" + kShow}, dir, 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(starts_with(r.err, "virtual board: cannot load " + kShow)) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

#if FLOAT_LIVE_VIEW_BUILT
TEST(BoardModule, TheLiveModulesAreLoadedOnlyForAWindowSoundOrRecording) {
    // The board alone, without the live modules beside it: a run that asks
    // for none of them plays; one that asks for a recording, a window or
    // sound is refused with the module it needs and the package.
    const std::string dir = make_temp_dir("no-live");
    const std::string board = dir + "/virtual-board.so";
    copy_file(kModule, board);
    const std::string env = "FLOAT_VIRTUAL_BOARD=" + board;
    const proc_result plain = run_program(
        {kShow, "none.m2v"}, {"FLOAT_BOARD=virtual,quiet=1,pace=fast,stop=1,out=o", env}, dir, 60);
    EXPECT_EQ(plain.status, 0) << plain.err;
    struct ask {
        const char* setting;
        const char* module;
        const char* file;
    };
    for (const ask& a : {ask{"record=x.mkv", "recording module", "virtual-board-record.so"},
                         ask{"view=window", "live module", "virtual-board-live.so"},
                         ask{"sound=1", "live module", "virtual-board-live.so"}}) {
        const proc_result r = run_program(
            {kShow, "none.m2v"},
            {std::string("FLOAT_BOARD=virtual,quiet=1,pace=fast,stop=1,out=o,") + a.setting, env},
            dir, 60);
        EXPECT_EQ(r.status, 1) << a.setting;
        EXPECT_NE(
            r.err.find(std::string("the ") + a.module + " is not installed (" + dir + "/" + a.file),
            std::string::npos)
            << a.setting << ": " << r.err;
        EXPECT_NE(r.err.find("it is in the package float-virtual-board"), std::string::npos)
            << r.err;
    }
}
#endif
