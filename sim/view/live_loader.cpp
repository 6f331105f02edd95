// SPDX-License-Identifier: GPL-2.0-or-later
// The board's side of the live module: virtual-board-live.so, loaded beside
// the virtual board the first time a run asks for a window, sound or a
// recording. Without the module those are refused with the reason.

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "sim/view/live_module.h"

namespace sim {

namespace {

struct live_module {
    std::once_flag once;
    const live_module_ops* ops = nullptr;
    std::string why;  // why it could not be loaded
};

live_module& module() {
    static live_module m;
    return m;
}

// Beside the object this code is in: the virtual board module, or a test
// program that links the board itself.
std::string module_path() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&module_path), &info) || !info.dli_fname) return "";
    const std::string self = info.dli_fname;
    const size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
           "/virtual-board-live.so";
}

void load(live_module& m) {
#if !FLOAT_LIVE_VIEW
    // The board's cross build cannot have SDL2 and libav beside the host's.
    m.why =
        "this build of the virtual board has no live window, sound or recordings (built with "
        "FLOAT_LIVE_VIEW=OFF)";
#else
    const std::string path = module_path();
    // Everything the module knows of the board comes through the face: it
    // needs none of the board's symbols.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        m.why = "the live module is not installed (" + (e ? std::string(e) : path) +
                "); it is in the package float-virtual-board";
        return;
    }
    using entry_fn = const live_module_ops* (*)();
    auto entry = reinterpret_cast<entry_fn>(dlsym(h, "float_live_module"));
    const live_module_ops* ops = entry ? entry() : nullptr;
    if (!ops || ops->abi != LIVE_MODULE_ABI || ops->face_size != sizeof(board_face) ||
        ops->picture_size != sizeof(board_picture)) {
        m.why = path + " is not a live module of this virtual board";
        return;
    }
    m.ops = ops;
#endif
}

}  // namespace

const live_module_ops* live_module_load(std::string* why) {
    live_module& m = module();
    std::call_once(m.once, [&m] { load(m); });
    if (!m.ops) *why = m.why;
    return m.ops;
}

}  // namespace sim
