// SPDX-License-Identifier: GPL-2.0-or-later
// The check of a window against the kernel's map of physical memory, over
// texts shaped like /proc/iomem on the board, on PCs and on other ARM
// machines.

#include <gtest/gtest.h>

#include <string>

#include "hw/iomem.h"
#include "hw/memory_map.h"

namespace {

// A Cyclone V SoC board: 1 GiB of RAM from 0, peripherals high up.
constexpr const char* kBoard =
    "00000000-3fffffff : System RAM\n"
    "  00008000-00bfffff : Kernel code\n"
    "  00c00000-00d4b45f : Kernel data\n"
    "ff200000-ff200007 : ff200000.sysid\n"
    "ff702000-ff703fff : ff702000.ethernet\n"
    "ffc02000-ffc0201f : serial\n";

// A PC with 3.5 GiB below the PCI hole: its RAM covers the main bridge's
// addresses, the local APIC sits in the lightweight bridge's.
constexpr const char* kPc =
    "00000000-00000fff : Reserved\n"
    "00001000-0009fbff : System RAM\n"
    "000f0000-000fffff : System ROM\n"
    "00100000-dfffffff : System RAM\n"
    "  01000000-01ffffff : Kernel code\n"
    "e0000000-efffffff : PCI Bus 0000:00\n"
    "fec00000-fec003ff : IOAPIC 0\n"
    "fee00000-fee00fff : Local APIC\n"
    "100000000-81fffffff : System RAM\n";

// An ARM machine whose 4 GiB of RAM start at 0x80000000, below both windows,
// and run past them.
constexpr const char* kArm =
    "09000000-09000fff : pl011@9000000\n"
    "40000000-7fffffff : pcie@10000000\n"
    "80000000-17fffffff : System RAM\n"
    "  80210000-8126ffff : Kernel code\n";

// The board's map as an unprivileged reader sees it.
constexpr const char* kHidden =
    "00000000-00000000 : System RAM\n"
    "  00000000-00000000 : Kernel code\n"
    "00000000-00000000 : serial\n";

// One call of iomem_check_window and its expected result. The start and length are 64-bit because
// both windows end at 0x100000000, one past what 32 bits hold. The ram member is the overlapping
// System RAM range with both ends inclusive, and stays zero for the other verdicts.
struct window_case {
    const char* what;
    const char* text;
    uint64_t start;
    uint64_t length;
    iomem_verdict verdict;
    iomem_range ram;
};

// The main-bridge window covers 0xC0000000-0xFFFFFFFF and the lightweight one
// 0xFC000000-0xFFFFFFFF. Both ends of a range in the map are inclusive, so RAM ending at
// 0xbfffffff is clear while RAM ending at 0xc0000000 shares one byte and overlaps. At the other
// end, RAM starting at 0xffffffff shares the window's last byte.
TEST(Iomem, AWindowOverlappingSystemRamIsFound) {
    // The PC map is clear for the lightweight bridge because its RAM stops at 0xdfffffff and
    // resumes at 0x100000000; the Local APIC inside the window is not System RAM. A name has to
    // match in full, so "System RAM (reserved)" is passed over, but its real addresses still make
    // the verdict clear and not no_addresses. An empty text, a text without ranges and a map of
    // zeros all give no_addresses, which keeps a map that tells nothing apart from one that shows
    // no overlap.
    const window_case cases[] = {
        {"board, lightweight bridge", kBoard, HW_REGS_BASE, HW_REGS_SPAN, iomem_verdict::clear, {}},
        {"board, main bridge", kBoard, AXI_BASE, AXI_SPAN, iomem_verdict::clear, {}},
        {"PC, main bridge",
         kPc,
         AXI_BASE,
         AXI_SPAN,
         iomem_verdict::overlaps_ram,
         {0x00100000, 0xdfffffff}},
        {"PC, lightweight bridge", kPc, HW_REGS_BASE, HW_REGS_SPAN, iomem_verdict::clear, {}},
        {"ARM, lightweight bridge",
         kArm,
         HW_REGS_BASE,
         HW_REGS_SPAN,
         iomem_verdict::overlaps_ram,
         {0x80000000, 0x17fffffff}},
        {"ARM, main bridge",
         kArm,
         AXI_BASE,
         AXI_SPAN,
         iomem_verdict::overlaps_ram,
         {0x80000000, 0x17fffffff}},
        {"RAM ends just below",
         "00000000-bfffffff : System RAM\n",
         AXI_BASE,
         AXI_SPAN,
         iomem_verdict::clear,
         {}},
        {"RAM ends on the first byte",
         "00000000-c0000000 : System RAM\n",
         AXI_BASE,
         AXI_SPAN,
         iomem_verdict::overlaps_ram,
         {0, 0xc0000000}},
        {"RAM starts on the last byte",
         "ffffffff-1ffffffff : System RAM\n",
         HW_REGS_BASE,
         HW_REGS_SPAN,
         iomem_verdict::overlaps_ram,
         {0xffffffff, 0x1ffffffff}},
        {"RAM inside the window",
         "fd000000-fd0fffff : System RAM\n",
         HW_REGS_BASE,
         HW_REGS_SPAN,
         iomem_verdict::overlaps_ram,
         {0xfd000000, 0xfd0fffff}},
        {"other names do not count",
         "c0000000-ffffffff : System RAM (reserved)\n",
         AXI_BASE,
         AXI_SPAN,
         iomem_verdict::clear,
         {}},
        {"addresses hidden", kHidden, AXI_BASE, AXI_SPAN, iomem_verdict::no_addresses, {}},
        {"empty", "", AXI_BASE, AXI_SPAN, iomem_verdict::no_addresses, {}},
        {"not a map", "hello\nworld\n", AXI_BASE, AXI_SPAN, iomem_verdict::no_addresses, {}},
    };
    for (const window_case& c : cases) {
        // The rows share the same checks, so the trace names the row that failed.
        SCOPED_TRACE(c.what);
        const iomem_check got = iomem_check_window(c.text, c.start, c.length);
        EXPECT_EQ(got.verdict, c.verdict);
        // The range reported is the whole RAM entry from the map, not just the part inside the
        // window: the PC case gives 0x00100000-0xdfffffff although the overlap begins at
        // 0xC0000000.
        EXPECT_EQ(got.ram.first, c.ram.first);
        EXPECT_EQ(got.ram.last, c.ram.last);
        // The refusal text is empty exactly when the verdict is clear, so a caller can take a
        // non-empty text as the reason not to map. A map without addresses is refused as well as
        // an overlap.
        EXPECT_EQ(iomem_refusal("window", c.start, c.length, got).empty(),
                  c.verdict == iomem_verdict::clear);
    }
}

// The window's end is printed as its last byte: 0xC0000000 + 0x40000000 - 1 = 0xFFFFFFFF.
TEST(Iomem, TheRefusalNamesTheWindowAndBothRanges) {
    EXPECT_EQ(iomem_refusal("main-bridge window", AXI_BASE, AXI_SPAN,
                            iomem_check_window(kPc, AXI_BASE, AXI_SPAN)),
              "ERROR: the main-bridge window 0xC0000000-0xFFFFFFFF overlaps System RAM "
              "0x00100000-0xDFFFFFFF in /proc/iomem: not mapped");
    // With the addresses hidden there is no RAM range to name, so the message says that the check
    // could not be made.
    EXPECT_EQ(iomem_refusal("lightweight-bridge window", HW_REGS_BASE, HW_REGS_SPAN,
                            iomem_check_window(kHidden, HW_REGS_BASE, HW_REGS_SPAN)),
              "ERROR: /proc/iomem shows no addresses, so the lightweight-bridge window "
              "0xFC000000-0xFFFFFFFF cannot be checked against System RAM: not mapped");
    // Here there is no text to check, so the function takes the reason for the failed read in
    // place of a verdict. The outcome is the same: the window is not mapped.
    EXPECT_EQ(iomem_unreadable("main-bridge window", AXI_BASE, AXI_SPAN, "Permission denied"),
              "ERROR: cannot read /proc/iomem (Permission denied), so the main-bridge window "
              "0xC0000000-0xFFFFFFFF cannot be checked against System RAM: not mapped");
}

}  // namespace
