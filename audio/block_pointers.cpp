// SPDX-License-Identifier: GPL-2.0-or-later
#include "audio/audio_control.h"

// Set by the entry sequence once both windows are mapped.
volatile uint32_t* audio_addr = nullptr;
volatile uint32_t* oc_i2c_audio_addr = nullptr;
