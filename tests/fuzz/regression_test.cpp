// SPDX-License-Identifier: GPL-2.0-or-later
// Every input a fuzzer once found a fault with, fed again to its target in
// the normal builds. The target must simply return: a fault shows as a
// crash or a sanitizer report.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int fuzz_wav_one_input(const uint8_t* data, size_t size);
extern "C" int fuzz_mp3_one_input(const uint8_t* data, size_t size);
extern "C" int fuzz_wav_chunks_one_input(const uint8_t* data, size_t size);
extern "C" int fuzz_video_one_input(const uint8_t* data, size_t size);
extern "C" int fuzz_program_stream_one_input(const uint8_t* data, size_t size);

namespace {

struct target {
    const char* name;
    int (*one_input)(const uint8_t*, size_t);
};

constexpr target kTargets[] = {
    {"fuzz_wav", fuzz_wav_one_input},
    {"fuzz_mp3", fuzz_mp3_one_input},
    {"fuzz_wav_chunks", fuzz_wav_chunks_one_input},
    {"fuzz_video", fuzz_video_one_input},
    {"fuzz_program_stream", fuzz_program_stream_one_input},
};

std::vector<uint8_t> bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FuzzRegressions, EveryFoundInputRunsCleanly) {
    namespace fs = std::filesystem;
    size_t inputs = 0;
    for (const target& t : kTargets) {
        const fs::path dir = fs::path(FLOAT_FUZZ_DIR) / "regressions" / t.name;
        // An empty input and a lone byte reach every early refusal.
        for (const std::vector<uint8_t>& tiny : {std::vector<uint8_t>{}, std::vector<uint8_t>{0}})
            EXPECT_EQ(t.one_input(tiny.data(), tiny.size()), 0) << t.name;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file()) continue;
            SCOPED_TRACE(e.path().string());
            const std::vector<uint8_t> data = bytes_of(e.path());
            EXPECT_EQ(t.one_input(data.data(), data.size()), 0);
            ++inputs;
        }
    }
    RecordProperty("inputs", int(inputs));
}
