// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Before the board build maps a physical window through "/dev/mem" it looks
// at the kernel's map of physical memory (/proc/iomem) and refuses a window
// that overlaps "System RAM": mapping the kernel's own memory and writing
// registers into it would corrupt the running system instead of reaching
// the FPGA. The check is a pure function over the file's text.

#include <cstdint>
#include <string>
#include <string_view>

// A range of physical addresses, both ends included, as /proc/iomem gives it.
struct iomem_range {
    uint64_t first = 0;
    uint64_t last = 0;
};

enum class iomem_verdict {
    clear,         // no System RAM overlaps the window
    overlaps_ram,  // `ram` is the first System RAM range that does
    no_addresses,  // the text holds no address at all (empty, or read without
                   // the privilege that shows them: every range reads 0-0)
};

struct iomem_check {
    iomem_verdict verdict = iomem_verdict::no_addresses;
    iomem_range ram;
};

// The window [start, start + length) against the text of /proc/iomem.
iomem_check iomem_check_window(std::string_view text, uint64_t start, uint64_t length);

// The line that refuses the window `name`, or "" when the check is clear.
std::string iomem_refusal(const char* name, uint64_t start, uint64_t length,
                          const iomem_check& check);
// The line that refuses it when /proc/iomem could not be read, for `reason`.
std::string iomem_unreadable(const char* name, uint64_t start, uint64_t length, const char* reason);
