// SPDX-License-Identifier: GPL-2.0-or-later
// CPU per second of audio of the MP3 path (decode, scale, FIFO pushes on the
// virtual board with fast pacing) beside `madplay -o null` on the same files.
// Prints figures; asserts nothing.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main.h"
#include "audio/audio_control.h"
#include "audio/mp3_frame_search.h"
#include "audio/mp3f.h"
#include "bench/audio_board.h"
#include "hw/bus.h"

namespace {

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Seconds of audio in a stream, from its frame headers.
double audio_seconds(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<unsigned char> b;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    fclose(f);
    size_t at = 0;
    if (b.size() >= 10) at = id3v2_audio_start(b.data(), b.size());
    double seconds = 0;
    while (at + 4 <= b.size()) {
        const uint32_t len = mp3_frame_length(&b[at]);
        if (len == 0) {
            ++at;
            continue;
        }
        const bool mpeg1 = ((b[at + 1] >> 3) & 3) == 3;
        static constexpr int kRates[3][3] = {
            {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}};
        static constexpr int kMpeg1[3] = {44100, 48000, 32000};
        const int freq = (b[at + 2] >> 2) & 3;
        const int version = (b[at + 1] >> 3) & 3;
        const int hz = mpeg1 ? kMpeg1[freq] : kRates[version][freq];
        seconds += (mpeg1 ? 1152.0 : 576.0) / hz;
        at += len;
    }
    return seconds;
}

// CPU seconds madplay spends decoding the file without output.
double madplay_cpu(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/madplay", "madplay", "-Q", "-o", "null:/dev/null", path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// A bus with nothing behind it: the FIFO always has room and every write
// vanishes, so that the player's own cost (decode, scale, the register
// accessors) shows apart from the virtual board's device models.
uint32_t bare_read(void*, uint32_t) {
    return 0;
}
void bare_write(void*, uint32_t, uint32_t) {}
void bare_stray(void*, const volatile void*, bool, uint32_t) {}
const hw_bus_ops kBareBus{bare_read, bare_write, bare_stray, nullptr};

double player_cpu(const std::string& path, int repeats) {
    const double t0 = cpu_seconds();
    for (int i = 0; i < repeats; ++i) playamp3(path.c_str());
    return cpu_seconds() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    const audio_board board("snap=25");
    if (!board.ready) audio_board_end(board, 1);

    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) files.push_back(argv[i]);
    if (files.empty())
        for (const char* name :
             {"s44_128.mp3", "s44_320.mp3", "vbr.mp3", "s48_192.mp3", "m24_64.mp3"})
            files.push_back(std::string(FLOAT_MEDIA_DIR) + "/audio/" + name);

    const int repeats = 5;
    fprintf(stderr, "CPU microseconds per second of audio (higher ratio: faster than madplay)\n");
    fprintf(stderr, "%-16s %8s %13s %9s %13s %9s %13s\n", "file", "audio s", "virtual board",
            "ratio", "bare bus", "ratio", "madplay null");
    for (const auto& f : files) {
        const double secs = audio_seconds(f) * repeats;
        // The player's own lines go to standard output; the figures to
        // standard error.
        const double board = player_cpu(f, repeats);
        const hw_bus_ops* board_bus = hw_bus;
        hw_install_bus(&kBareBus);
        const double bare = player_cpu(f, repeats);
        hw_install_bus(board_bus);
        double mad = 0;
        for (int i = 0; i < repeats; ++i) mad += madplay_cpu(f);
        const double b_us = board / secs * 1e6, n_us = bare / secs * 1e6, m_us = mad / secs * 1e6;
        fprintf(stderr, "%-16s %8.2f %13.1f %8.2fx %13.1f %8.2fx %13.1f\n",
                f.substr(f.rfind('/') + 1).c_str(), secs, b_us, m_us / b_us, n_us, m_us / n_us,
                m_us);
    }
    audio_board_end(board, 0);
}
