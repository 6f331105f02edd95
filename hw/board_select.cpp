// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' side of board selection: the real board needs nothing more;
// the virtual board lives in its own package as a module, loaded here.

#include "hw/board_select.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hw/board_module.h"

#ifndef FLOAT_BOARD_MODULE_DIR
// Turns the FLOAT_BOARD setting into a choice of board and carries it out on the first call of
// board_select; later calls return at once. board_request_of does the parsing from its arguments
// alone, and board_select then acts on the result. Help and refusals end the process, so control
// comes back to the caller only with the real board chosen or after the module's start function
// has returned 0.
#define FLOAT_BOARD_MODULE_DIR "lib/float"
#endif

namespace {

#if defined(__arm__)
constexpr bool kArmBuild = true;
#else
constexpr bool kArmBuild = false;
#endif

constexpr const char* kModulePackage = "float-virtual-board";

// ../lib/<multiarch>/float/virtual-board.so beside the running program.
std::string module_path() {
    if (const char* p = getenv("FLOAT_VIRTUAL_BOARD"); p && *p) return p;
    std::string exe(4096, '\0');
    // readlink writes no terminator, so its count sets the string's length below; otherwise the
    // padding zeros would stay in the path.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0) return std::string("/usr/") + FLOAT_BOARD_MODULE_DIR + "/virtual-board.so";
    exe.resize(size_t(n));
    const size_t slash = exe.rfind('/');
    // With the default directory, /usr/bin/prog gives /usr/bin/../lib/float/virtual-board.so.
    return exe.substr(0, slash + 1) + "../" + FLOAT_BOARD_MODULE_DIR + "/virtual-board.so";
}

// The module, or null and `why` set. Missing altogether is its own case: the
// package is simply not installed.
void* load_module(const std::string& path, std::string* why) {
    if (access(path.c_str(), F_OK) != 0) {
        *why = "virtual board: not installed (no " + path + "); it is in the package " +
               kModulePackage;
        return nullptr;
    }
    // RTLD_NOW makes a module with unresolved functions fail here, with a message, instead of at a
    // later call.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!h) {
        *why = std::string("virtual board: cannot load ") + dlerror();
        return nullptr;
    }
    // The number is compared before any function of the module is looked up, since the casts in
    // entry rely on both sides agreeing on the signatures.
    const auto* abi = static_cast<const int*>(dlsym(h, kBoardModuleAbiSymbol));
    if (!abi || *abi != kBoardModuleAbi) {
        *why = "virtual board: " + path + " was built for another version of this program";
        return nullptr;
    }
    return h;
}

// A missing symbol comes back as null, which callers test before the call.
template <typename F>
F* entry(void* h, const char* name) {
    return reinterpret_cast<F*>(dlsym(h, name));
}

[[noreturn]] void print_help() {
    printf("FLOAT_BOARD chooses the board, once at start-up:\n");
    printf("  hw                      the real board through /dev/mem (needs root)%s\n",
           kArmBuild ? "; the default" : "; refused by this build, which is not for the board");
    printf("  virtual[,key=value...]  the virtual board: models of the board's blocks%s\n",
           kArmBuild ? "" : "; the default");
    printf("  help                    this list\n");
    std::string why;
    void* h = load_module(module_path(), &why);
    auto* help = h ? entry<decltype(float_virtual_board_help)>(h, kBoardModuleHelpSymbol) : nullptr;
    if (help) {
        help(stdout);
    } else {
        printf("%s\n", why.c_str());
    }
    fflush(stdout);
    exit(0);
}

[[noreturn]] void refuse(const std::string& why) {
    fprintf(stderr, "%s\n", why.c_str());
    exit(1);
}

}  // namespace

board_request board_request_of(const char* value, bool arm_build) {
    board_request r;
    if (value == nullptr) {
        // Null alone means unset: an empty value matches no branch below and ends as an error.
        r.kind = arm_build ? board_kind::hw : board_kind::virt;
        return r;
    }
    const std::string_view v(value);
    constexpr std::string_view kVirtual = "virtual";
    if (v == "help") {
        r.kind = board_kind::help;
    } else if (v == "hw") {
        if (arm_build)
            r.kind = board_kind::hw;
        else
            r.error =
                "FLOAT_BOARD=hw: this build is not for the board; it would map this computer's "
                "physical memory (use FLOAT_BOARD=virtual)";
    } else if (v == kVirtual) {
        r.kind = board_kind::virt;
    } else if (v.starts_with(kVirtual) && v[kVirtual.size()] == ',') {
        r.kind = board_kind::virt;
        // Points into `value`, so that string must outlive the request. For "virtual,a=1" the
        // offset is 7 + 1 and settings reads "a=1"; for "virtual," it is an empty string, not
        // null.
        r.settings = value + kVirtual.size() + 1;
    } else {
        // `kind` keeps its initial value, invalid, which sends board_select to refuse.
        r.error = "FLOAT_BOARD=" + std::string(v) + ": expected hw or virtual[,key=value...]";
    }
    return r;
}

void board_select(const char* const* inputs) {
    static bool selected = false;
    if (selected) return;
    selected = true;

    const board_request r = board_request_of(getenv("FLOAT_BOARD"), kArmBuild);
    switch (r.kind) {
        case board_kind::hw:
            return;
        case board_kind::help:
            print_help();
        case board_kind::invalid:
            refuse(r.error);
        case board_kind::virt:
            break;
    }

    std::string why;
    void* h = load_module(module_path(), &why);
    if (!h) refuse(why);
    auto* start = entry<decltype(float_virtual_board_start)>(h, kBoardModuleStartSymbol);
    if (!start) refuse("virtual board: the module has no entry point");
    // A nonzero result becomes the exit status. The handle stays open, so the module's code
    // remains mapped after this returns.
    if (const int rc = start(r.settings, inputs); rc != 0) exit(rc);
}
