/*
 * Runs ffprobe and ffmpeg as child processes and turns their standard output into pictures to
 * compare against. The frame size is probed first, because the raw video from ffmpeg carries no
 * frame boundaries and can only be split by counting bytes. Each frame is then cropped or padded
 * to 640x480, the size psnr relies on when it scores two pictures.
 */
#include "tests/video/reference.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace {

struct pipe_closer {
    void operator()(FILE* f) const { pclose(f); }
};

std::string run_text(const std::string& cmd) {
    std::unique_ptr<FILE, pipe_closer> p(popen(cmd.c_str(), "r"));
    std::string out;
    if (!p) return out;
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p.get())) > 0) out.append(chunk, n);
    return out;
}

// Output such as 640,480 gives {640, 480}; with no output both stay at their initial zero, which
// reference_pictures reports as a failure.
std::pair<int, int> probe_size(const std::string& path) {
    std::istringstream in(run_text("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                                   path + "'"));
    int w = 0, h = 0;
    char comma;
    in >> w >> comma >> h;
    return {w, h};
}

}  // namespace

int probe_picture_count(const std::string& path) {
    return std::atoi(run_text("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                              "-of csv=p=0 '" + path + "'")
                         .c_str());
}

std::vector<picture> reference_pictures(const std::string& path, bool interlaced) {
    const auto [w, h] = probe_size(path);
    std::vector<picture> pictures;
    if (w <= 0 || h <= 0) {
        ADD_FAILURE() << "ffprobe gives no size for " << path;
        return pictures;
    }
    const std::string scale = std::string("scale=in_color_matrix=bt601") + (interlaced ? ":interl=1" : "");
    const std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i '" + path + "' -vf " + scale +
                            " -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -";
    std::unique_ptr<FILE, pipe_closer> p(popen(cmd.c_str(), "r"));
    if (!p) return pictures;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    // A short read, at the end of the stream or inside a frame, ends the loop, so a partial frame
    // is never added.
    while (fread(frame.data(), 1, frame.size(), p.get()) == frame.size()) {
        picture out(FRAME_PIXELS * 4, 0);
        for (int y = 0; y < std::min(h, 480); ++y)
            std::copy_n(frame.data() + static_cast<size_t>(y) * w * 4, std::min(w, 640) * 4,
                        out.data() + static_cast<size_t>(y) * 640 * 4);
        pictures.push_back(std::move(out));
    }
    return pictures;
}

double psnr(const picture& a, const picture& b, size_t step) {
    double sum = 0;
    size_t n = 0;
    for (size_t px = 0; px < FRAME_PIXELS; px += step) {
        for (size_t c = 0; c < 3; ++c) {
            const double d = double(a[px * 4 + c]) - double(b[px * 4 + c]);
            sum += d * d;
        }
        n += 3;
    }
    // Identical pictures would divide by zero below. For scale, a difference of 1 in every colour
    // byte gives a mean of 1 and about 48.13 dB.
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}
