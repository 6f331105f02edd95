// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which stretch of the process's address space stands for which physical
// addresses, so that an access handed to a bus carries its physical address.

#include <cstddef>
#include <cstdint>

inline constexpr size_t HW_WINDOWS = 8;  // the table's size

// False, and nothing added, when the table already holds HW_WINDOWS windows.
[[nodiscard]] bool hw_window_add(const volatile void* base, uint32_t phys, size_t length);
void hw_window_remove(const volatile void* base);
void hw_windows_clear();
// True and *phys set when `where` lies inside a registered window.
bool hw_phys_of(const volatile void* where, uint32_t* phys);
