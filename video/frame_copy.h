// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one block copy of the staging picture into a frame buffer.

#include <cstddef>
#include <cstdint>

// Copies `bytes` bytes from `picture` into `frame`; the ranges must not
// overlap. The frame's previous contents are never read.
void copy_to_frame(volatile uint32_t* frame, const uint8_t* picture, size_t bytes);
