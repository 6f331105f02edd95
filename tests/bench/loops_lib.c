// SPDX-License-Identifier: GPL-2.0-or-later
// The shared library's half of the instruction counter's test program: a
// loop of exactly two instructions a turn.
void lib_loop(unsigned n) {
    __asm__ volatile("1: subs %0, %0, #1\n\tbne 1b" : "+r"(n) : : "cc");
}
