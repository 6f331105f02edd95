#pragma once
// trace.csv: every register access as it happens, with block and register
// names.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "sim/models/bus_map.h"

namespace sim {

inline constexpr const char* TRACE_HEADER = "t_us,rw,addr,value,block,reg";

struct file_closer {
    void operator()(FILE* f) const { fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

struct trace_log {
    std::mutex mu;
    file_ptr file;
};

bool trace_open(trace_log& t, const std::string& path);
void trace_access(trace_log& t, int64_t t_ns, bool is_write, uint32_t addr, uint32_t value,
                  const bus_target& target);
void trace_close(trace_log& t);

}  // namespace sim
