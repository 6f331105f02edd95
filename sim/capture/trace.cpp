#include "sim/capture/trace.h"

namespace sim {

bool trace_open(trace_log& t, const std::string& path) {
    t.file.reset(fopen(path.c_str(), "w"));
    if (!t.file) return false;
    setvbuf(t.file.get(), nullptr, _IOFBF, 1 << 20);
    fprintf(t.file.get(), "%s\n", TRACE_HEADER);
    return true;
}

void trace_access(trace_log& t, int64_t t_ns, bool is_write, uint32_t addr, uint32_t value,
                  const bus_target& target) {
    std::lock_guard lock(t.mu);
    if (!t.file) return;
    const std::string_view block = block_name(target.block);
    const std::string_view reg = register_name(target.block, target.word, is_write);
    fprintf(t.file.get(), "%lld.%03lld,%c,0x%08X,0x%08X,%.*s,%.*s\n",
            static_cast<long long>(t_ns / 1000), static_cast<long long>(t_ns % 1000),
            is_write ? 'W' : 'R', addr, value, int(block.size()), block.data(), int(reg.size()),
            reg.data());
}

void trace_close(trace_log& t) {
    std::lock_guard lock(t.mu);
    t.file.reset();
}

}  // namespace sim
