// SPDX-License-Identifier: GPL-2.0-or-later
// The board's side of the live modules: virtual-board-live.so (window and
// sound) and virtual-board-record.so (recordings), each loaded beside the
// virtual board the first time a run asks for one of its parts. Without a
// module its parts are refused with the reason.

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "sim/view/live_module.h"

namespace sim {

namespace {

struct module_kind {
    const char* file;   // beside the virtual board
    const char* entry;  // the symbol that hands out its table
    const char* name;   // in what the user is told
};

constexpr module_kind kLive{"virtual-board-live.so", "float_live_module", "live module"};
constexpr module_kind kRecord{"virtual-board-record.so", "float_record_module", "recording module"};

struct loaded_module {
    std::once_flag once;
    const module_stamp* ops = nullptr;
    std::string why;  // why it could not be loaded
};

// Beside the object this code is in: the virtual board module, or a test
// program that links the board itself.
std::string module_path(const module_kind& kind) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&module_path), &info) || !info.dli_fname) return "";
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" +
           kind.file;
}

void load(const module_kind& kind, loaded_module& m) {
#if !FLOAT_LIVE_VIEW
    // The board's cross build cannot have SDL2 and libav beside the host's.
    (void)kind;
    m.why =
        "this build of the virtual board has no live window, sound or recordings (built with "
        "FLOAT_LIVE_VIEW=OFF)";
#else
    const std::string path = module_path(kind);
    // Everything a module knows of the board comes through the face: it
    // needs none of the board's symbols.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        m.why = std::string("the ") + kind.name + " is not installed (" +
                (e ? std::string(e) : path) + "); it is in the package float-virtual-board";
        return;
    }
    using entry_fn = const module_stamp* (*)();
    auto entry = reinterpret_cast<entry_fn>(dlsym(h, kind.entry));
    const module_stamp* ops = entry ? entry() : nullptr;
    const module_stamp ours;
    if (!ops || ops->abi != ours.abi || ops->face_size != ours.face_size ||
        ops->picture_size != ours.picture_size) {
        m.why = path + " is not a " + kind.name + " of this virtual board";
        return;
    }
    m.ops = ops;
#endif
}

const module_stamp* load_once(const module_kind& kind, loaded_module& m, std::string* why) {
    std::call_once(m.once, [&] { load(kind, m); });
    if (!m.ops) *why = m.why;
    return m.ops;
}

}  // namespace

// Each table begins with its stamp, so the stamp's address is the table's.
const live_module_ops* live_module_load(std::string* why) {
    static loaded_module m;
    return reinterpret_cast<const live_module_ops*>(load_once(kLive, m, why));
}

const record_module_ops* record_module_load(std::string* why) {
    static loaded_module m;
    return reinterpret_cast<const record_module_ops*>(load_once(kRecord, m, why));
}

}  // namespace sim
