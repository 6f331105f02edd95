// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Test media: the committed fixtures, demo media made once per test binary,
// and an independent reference decode of an MP3.

#include <cstdint>
#include <string>
#include <vector>

// Path of a committed fixture under tests/media, e.g. "audio/tiny.mp3".
std::string test_media(const std::string& name);

// A folder holding media under the programs' default names, made once per
// test binary by scripts/make-demo-media (2 s of video, 2 s of MP3).
const std::string& demo_media_dir();

// madplay decodes: no dither, the first channel, 16 bits, host order; the
// same samples libmad gives with round-clip-shift scaling, without the
// encoder's Info frame.
bool have_madplay();
// The decode of `mp3`. When `ok` is given it tells whether madplay ran;
// without it a failed run fails the test.
std::vector<int16_t> madplay_first_channel(const std::string& mp3, bool* ok = nullptr);
