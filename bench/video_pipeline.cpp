// SPDX-License-Identifier: GPL-2.0-or-later
// The whole picture pipeline (read, decode, convert, repack, copy, window
// step, frame select, timing lines) against libmpeg2's decode + convert on
// its own and against two reference players, per picture, on one 640x480
// MPEG-2 stream with B pictures. Also the peak memory of one pass.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main.h"
#include "video/decoder.h"
#include "video/mpeg.h"
#include "video/stage.h"

extern "C" {
#include <mpeg2dec/mpeg2convert.h>
}

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// A 4 Mbit/s stream made for the measurement in a folder of this run's own
// (`made` names it, to be removed), or the test fixture when ffmpeg is not
// at hand.
std::string make_stream(int pictures, std::string* made) {
    char dir[] = "/tmp/bench_video_pipeline_XXXXXX";
    if (mkdtemp(dir)) {
        const std::string path = std::string(dir) + "/stream.m2v";
        const std::string cmd =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v " +
            std::to_string(pictures) +
            " -c:v mpeg2video -b:v 4M -maxrate 4M -bufsize 2M -bf 2 -g 12 -f mpeg2video " + path;
        *made = dir;
        if (std::system(cmd.c_str()) == 0) return path;
    }
    std::fprintf(stderr, "ffmpeg failed; using the test fixture\n");
    return std::string(FLOAT_MEDIA_DIR) + "/video/m2v_640x480_end.m2v";
}

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::vector<uint32_t> mixer(64), reader(64);
// Both frame buffers, 8 MiB apart as on the board; pages become resident
// only where pictures are written.
uint32_t* const frames = static_cast<uint32_t*>(std::calloc(2 * 0x200000, sizeof(uint32_t)));
std::vector<uint8_t> staging(1228800);

enum class extra {
    none,         // decode + convert alone
    repack_copy,  // + the repack into the staging picture and the frame copy
    two_copies,   // + a plain copy of the decoder's picture into the staging
                  //   picture and the frame copy: the yardstick, in place
};

// libmpeg2 with the same buffers and conversion as the decode loop, plus
// `what`; no window step, frame select or lines. Returns the number of
// pictures handed out for display.
int decode_convert_only(const std::string& path, extra what = extra::none) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<uint8_t> buffer(307200);
    mpeg_frame_buffer fbuf[MPEG_POOL_SLOTS] = {};
    int shown = 0;
    decoder_handle dec = open_decoder();
    const mpeg2_info_t* info = mpeg2_info(dec.get());
    uint8_t end_code[4] = {0, 0, 1, 0xB7};
    bool end_fed = false;
    const auto lend = [&] {
        mpeg_frame_buffer* slot = get_fbuf(fbuf);
        mpeg2_set_buf(dec.get(), slot->buf, slot);
    };
    for (;;) {
        const mpeg2_state_t s = mpeg2_parse(dec.get());
        if (s == STATE_BUFFER) {
            if (end_fed) break;
            const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
            if (n) {
                mpeg2_buffer(dec.get(), buffer.data(), buffer.data() + n);
            } else {
                mpeg2_buffer(dec.get(), end_code, end_code + 4);
                end_fed = true;
            }
        } else if (s == STATE_SEQUENCE) {
            mpeg2_convert(dec.get(), mpeg2convert_rgb24, nullptr);
            mpeg2_custom_fbuf(dec.get(), 1);
            for (auto& slot : fbuf) {
                std::free(slot.buf[0]);
                slot.buf[0] = static_cast<uint8_t*>(
                    std::calloc(1, info->sequence->width * info->sequence->height * 3));
                slot.used = false;
            }
            for (int i = 0; i < 4; ++i) lend();
        } else if (s == STATE_PICTURE) {
            lend();
        } else if (s == STATE_SLICE || s == STATE_END || s == STATE_INVALID_END) {
            if (info->display_fbuf) {
                const picture_geometry g{info->sequence->width, info->sequence->height,
                                         info->sequence->picture_width,
                                         info->sequence->picture_height};
                if (what == extra::repack_copy)
                    stage_picture(info->display_fbuf->buf[0], g,
                                  std::span<uint8_t, 1228800>(staging));
                if (what == extra::two_copies)
                    std::memcpy(staging.data(), info->display_fbuf->buf[0], picture_bytes(g));
                if (what != extra::none)
                    std::memcpy(frames + (shown & 1) * 0x200000, staging.data(), staging.size());
                ++shown;
            }
            if (info->discard_fbuf)
                static_cast<mpeg_frame_buffer*>(info->discard_fbuf->id)->used = false;
            if (s != STATE_SLICE) free_fbuf(fbuf);
        }
    }
    dec.reset();
    free_fbuf(fbuf);
    std::fclose(f);
    return shown;
}

// Register blocks and frame buffers (above) are ordinary memory: the
// accessors store straight into them, as on the board.

// The programs' display, counting the frame selects.
int selects = 0;
void count_select(void* ctx, int frame) {
    ++selects;
    vip_display.select_frame(ctx, frame);
}
const mpeg_display counting_display{vip_display.move, count_select, vip_display.ctx};

// Returns the pictures shown (frame selects written).
int one_pass(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    const int before = selects;
    mpeg_thread_state state;
    mpg_decode(f, 0, frames, frames + 0x200000, counting_display, state);
    std::fclose(f);
    return selects - before;
}

// Runs `fn` with standard output going to /dev/null.
template <typename F>
void quietly(F&& fn) {
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

template <typename F>
double best_of(int n, F&& fn) {
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        const auto t = clock_type::now();
        fn();
        best = std::min(best, seconds_since(t));
    }
    return best;
}

double external_seconds(const std::string& cmd) {
    return best_of(3, [&] {
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    });
}

double memcpy_us() {
    std::vector<uint8_t> a(1228800, 1), b(1228800);
    std::vector<double> t;
    for (int i = 0; i < 201; ++i) {
        const auto s = clock_type::now();
        std::memcpy(b.data(), a.data(), b.size());
        asm volatile("" ::"r"(b.data()) : "memory");
        t.push_back(seconds_since(s) * 1e6);
    }
    std::nth_element(t.begin(), t.begin() + 100, t.end());
    return t[100];
}

// This process's peak resident memory in KiB (VmHWM belongs to the address
// space, so it starts afresh at exec).
long own_peak_kib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// Peak resident memory, in KiB, of a fresh run of this program with `args`.
long fresh_peak_kib(const std::string& args) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    FILE* p = popen((std::string(self) + " " + args).c_str(), "r");
    if (!p) return -1;
    long kib = -1;
    if (std::fscanf(p, "%ld", &kib) != 1) kib = -1;
    pclose(p);
    return kib;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--idle") {
        std::printf("%ld\n", own_peak_kib());
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "--pass") {
        h2p_vip_mix_addr = mixer.data();
        h2p_vip_frame_reader0_addr = reader.data();
        quietly([&] { one_pass(argv[2]); });
        std::printf("%ld\n", own_peak_kib());
        return 0;
    }
    h2p_vip_mix_addr = mixer.data();
    h2p_vip_frame_reader0_addr = reader.data();
    // One pass of one variant, for scripts/bench, which runs them in turns
    // with the programs: "PICTURES CPU_SECONDS" on standard output.
    if (argc > 3 && std::string(argv[1]) == "--once") {
        const std::string what = argv[2], path = argv[3];
        int shown = 0;
        const double t0 = cpu_seconds();
        if (what == "decode")
            shown = decode_convert_only(path);
        else if (what == "loop")
            quietly([&] { shown = one_pass(path); });
        else
            return 2;
        const double cpu = cpu_seconds() - t0;
        std::printf("%d %.6f\n", shown, cpu);
        return shown > 0 ? 0 : 1;
    }
    // With --stream PATH an existing stream is measured instead of a new one.
    std::string made;
    const bool given = argc > 2 && std::string(argv[1]) == "--stream";
    const int pictures = !given && argc > 1 ? std::atoi(argv[1]) : 500;
    const std::string path = given ? argv[2] : make_stream(pictures, &made);

    // The three in-process variants take turns, so that a busy moment of the
    // machine does not fall on one of them alone; the best round counts.
    int shown = 0;
    double dc = 1e30, dcp = 1e30, dc2 = 1e30, pipeline = 1e30;
    for (int round = 0; round < 9; ++round) {
        dc = std::min(dc, best_of(1, [&] { shown = decode_convert_only(path); }));
        dcp = std::min(dcp, best_of(1, [&] { decode_convert_only(path, extra::repack_copy); }));
        dc2 = std::min(dc2, best_of(1, [&] { decode_convert_only(path, extra::two_copies); }));
        quietly([&] { pipeline = std::min(pipeline, best_of(1, [&] { one_pass(path); })); });
    }
    const double mpeg2dec = external_seconds("mpeg2dec -o nullrgb32 " + path + " >/dev/null 2>&1");
    const double ffmpeg = external_seconds("ffmpeg -nostdin -v error -threads 1 -i " + path +
                                           " -pix_fmt bgr0 -f null - >/dev/null 2>&1");
    const double copy = memcpy_us();

    if (shown <= 0) {
        std::fprintf(stderr, "no picture decoded from %s: nothing measured\n", path.c_str());
        std::error_code ec;
        if (!made.empty()) std::filesystem::remove_all(made, ec);
        return 1;
    }
    const double per = 1e6 / shown;
    std::printf(
        "%d pictures of 640x480 MPEG-2, 4 Mbit/s, B pictures; best of 9, microseconds per "
        "picture\n",
        shown);
    std::printf("  %-44s %8.1f\n", "libmpeg2 decode + rgb24 convert", dc * per);
    std::printf("  %-44s %8.1f\n", "  + repack + frame copy, nothing else", dcp * per);
    std::printf("  %-44s %8.1f\n", "mpg_decode: the whole pipeline", pipeline * per);
    std::printf("  %-44s %8.1f\n", "mpeg2dec -o nullrgb32 (process)", mpeg2dec * per);
    std::printf("  %-44s %8.1f\n", "ffmpeg -threads 1 -pix_fmt bgr0 -f null", ffmpeg * per);
    const double added = (pipeline - dc) * per;
    std::printf("  %-44s %8.1f\n", "added by the pipeline (repack, copy, lines)", added);
    std::printf("  %-44s %8.1f\n", "two 1228800-byte memcpy, in cache", 2 * copy);
    std::printf("  %-44s %8.1f\n", "two copies in place of repack + copy", (dc2 - dc) * per);
    std::printf(
        "  added / two copies in cache: %.2fx, / two copies in place: %.2fx (goal <= 1.15x)\n",
        added / (2 * copy), added / ((dc2 - dc) * per));

    const long base = fresh_peak_kib("--idle");
    const long pass = fresh_peak_kib("--pass " + path);
    std::printf(
        "peak RSS: a fresh process running one pass %ld KiB, one doing nothing %ld KiB, the pass "
        "adds %ld KiB\n",
        pass, base, pass - base);
    std::error_code ec;
    if (!made.empty()) std::filesystem::remove_all(made, ec);
    return 0;
}
