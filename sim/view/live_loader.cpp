// SPDX-License-Identifier: GPL-2.0-or-later
// The board's side of the live module: the routines of live_parts.h and
// record.h, handed to virtual-board-live.so, which is loaded beside the
// virtual board the first time a run asks for a window, sound or a
// recording. Without the module those are refused with the reason, as in a
// build without them.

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

const live_module_ops* load() {
    live_module& m = module();
    std::call_once(m.once, [&m] {
        const std::string path = module_path();
        // The module uses the board's own routines (the models, the captures'
        // pictures): the board was loaded for every later module to see.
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
        if (!ops || ops->abi != LIVE_MODULE_ABI) {
            m.why = path + " is not a live module of this virtual board";
            return;
        }
        m.ops = ops;
    });
    return m.ops;
}

}  // namespace

live_result live_sdl_open(virtual_board& b, const live_request& r) {
    if (const live_module_ops* ops = load()) return ops->sdl_open(b, r);
    live_result none;
    none.view_why = none.sound_why = module().why;
    return none;
}

// The others only ever see what an open that succeeded gave, or nothing.
void live_sdl_stop(live_sdl* s) {
    if (s) module().ops->sdl_stop(s);
}
void live_sdl_free(live_sdl* s) {
    if (s) module().ops->sdl_free(s);
}
void live_sdl_sound(live_sdl* s, const sample_pair* pairs, size_t n, uint32_t rate) {
    module().ops->sdl_sound(s, pairs, n, rate);
}

recorder* record_open(const std::string& path, uint32_t fps, bool wait, capture_error_log* errors,
                      std::string* error) {
    if (const live_module_ops* ops = load()) return ops->rec_open(path, fps, wait, errors, error);
    *error = "record=: " + module().why;
    return nullptr;
}

void record_picture(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns) {
    module().ops->rec_picture(r, m, layer2, t_ns);
}
void record_sound(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate,
                  int64_t first_ns) {
    module().ops->rec_sound(r, pairs, n, rate, first_ns);
}
void record_silence(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns) {
    module().ops->rec_silence(r, n, rate, first_ns);
}
bool record_close(recorder* r, std::string* error) {
    // Closing nothing is allowed, module or not.
    if (!r) return true;
    return module().ops->rec_close(r, error);
}

}  // namespace sim
