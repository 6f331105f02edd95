// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/media.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/process.h"

// Supplies tests with media: paths of fixtures, a demo folder made by a script, and madplay's
// decode of an MP3 as reference samples. The programs run through run_program with a time limit.
std::string test_media(const std::string& name) {
    return std::string(FLOAT_MEDIA_DIR) + "/" + name;
}

const std::string& demo_media_dir() {
    // The static initializer runs the script on the first call only; later calls return the same
    // folder.
    static const std::string dir = [] {
        const std::string d = make_temp_dir("board-media");
        const proc_result r = run_program(
            {"/bin/bash", std::string(FLOAT_SOURCE_DIR) + "/scripts/make-demo-media", d, "2", "2"},
            {}, "", 120);
        EXPECT_EQ(r.status, 0) << r.err;
        return d;
    }();
    return dir;
}

bool have_madplay() {
    return access("/usr/bin/madplay", X_OK) == 0;
}

std::vector<int16_t> madplay_first_channel(const std::string& mp3, bool* ok) {
    const std::string dir = make_temp_dir("madplay");
    const std::string raw = dir + "/reference.raw";
    const proc_result r = run_program(
        {"/usr/bin/madplay", "-Q", "-d", "-1", "-b", "16", "-o", "raw:" + raw, mp3}, {}, "", 60);
    const bool ran = r.status == 0 && !r.timed_out;
    if (ok)
        *ok = ran;
    else
        EXPECT_TRUE(ran) << "madplay " << mp3 << ": " << r.err;
    const std::string bytes = read_file(raw);
    std::remove(raw.c_str());
    // rmdir removes only an empty folder, so the raw file has to go first.
    rmdir(dir.c_str());
    // Two bytes make one sample; an odd last byte is dropped.
    std::vector<int16_t> out(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}
