// SPDX-License-Identifier: GPL-2.0-or-later
#include "hw/iomem.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace {

// Decides from the text of /proc/iomem whether a physical window may be mapped, and words the
// refusal if not. iomem_check_window walks the text line by line; parse_line splits each one and
// parse_hex reads its two addresses, and lines that do not fit the form are skipped. The verdict
// then goes to iomem_refusal, whose empty string means go ahead. No state is kept between calls.
bool parse_hex(std::string_view s, uint64_t* v) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *v, 16);
    // The digits must fill the whole field: "0x10" stops at the x and fails, as does a value
    // beyond 64 bits.
    return ec == std::errc() && end == s.data() + s.size();
}

// One line: optional indentation (nested ranges), "FIRST-LAST : NAME".
bool parse_line(std::string_view line, iomem_range* r, std::string_view* name) {
    const size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) return false;
    line.remove_prefix(begin);
    const size_t dash = line.find('-');
    const size_t colon = line.find(" : ");
    // The first dash must come before the separator, so one inside the name is not taken for the
    // range's.
    if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon)
        return false;
    if (!parse_hex(line.substr(0, dash), &r->first) ||
        !parse_hex(line.substr(dash + 1, colon - dash - 1), &r->last) || r->last < r->first)
        return false;
    *name = line.substr(colon + 3);
    while (!name->empty() && (name->back() == '\r' || name->back() == ' ')) name->remove_suffix(1);
    return true;
}

}  // namespace

iomem_check iomem_check_window(std::string_view text, uint64_t start, uint64_t length) {
    iomem_check out;
    // An empty window is checked as one byte; length - 1 would otherwise wrap and put `last` below
    // `start`.
    if (length == 0) length = 1;
    const uint64_t last = start + (length - 1);
    bool any_address = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        iomem_range r;
        std::string_view name;
        if (!parse_line(line, &r, &name)) continue;
        if (r.first != 0 || r.last != 0) any_address = true;
        // Both ends are inclusive, so sharing a single address counts: a window 0x1000-0x1FFF
        // overlaps RAM starting at 0x1FFF but not at 0x2000. The verdict test keeps the first
        // match.
        if (name == "System RAM" && r.first <= last && start <= r.last &&
            out.verdict != iomem_verdict::overlaps_ram) {
            out.verdict = iomem_verdict::overlaps_ram;
            out.ram = r;
        }
    }
    // Without the privilege to see them every range reads 0-0, and a range
    // 0-0 "overlaps" only the first byte: such a text says nothing.
    if (!any_address) return {iomem_verdict::no_addresses, {}};
    // The verdict starts as no_addresses and becomes clear only here, once a nonzero address has
    // been seen.
    if (out.verdict != iomem_verdict::overlaps_ram) out.verdict = iomem_verdict::clear;
    return out;
}

std::string iomem_refusal(const char* name, uint64_t start, uint64_t length,
                          const iomem_check& check) {
    const uint64_t last = start + (length ? length - 1 : 0);
    // snprintf cuts a longer message to fit.
    char line[256];
    switch (check.verdict) {
        case iomem_verdict::clear:
            return "";
        case iomem_verdict::overlaps_ram:
            snprintf(line, sizeof line,
                     "ERROR: the %s 0x%08" PRIX64 "-0x%08" PRIX64
                     " overlaps System RAM 0x%08" PRIX64 "-0x%08" PRIX64
                     " in /proc/iomem: not mapped",
                     name, start, last, check.ram.first, check.ram.last);
            break;
        case iomem_verdict::no_addresses:
            snprintf(line, sizeof line,
                     "ERROR: /proc/iomem shows no addresses, so the %s 0x%08" PRIX64 "-0x%08" PRIX64
                     " cannot be checked against System RAM: not mapped",
                     name, start, last);
            break;
    }
    return line;
}

std::string iomem_unreadable(const char* name, uint64_t start, uint64_t length,
                             const char* reason) {
    const uint64_t last = start + (length ? length - 1 : 0);
    char line[256];
    snprintf(line, sizeof line,
             "ERROR: cannot read /proc/iomem (%s), so the %s 0x%08" PRIX64 "-0x%08" PRIX64
             " cannot be checked against System RAM: not mapped",
             reason, name, start, last);
    return line;
}
