// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An independent decode of a stream (ffmpeg), for comparing shown pictures.
// Header-only: the in-process tests and the process-level runs share it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A shown or reference picture: 640x480, B,G,R,0.
using picture = std::vector<uint8_t>;
inline constexpr size_t FRAME_PIXELS = 640 * 480;

namespace reference_detail {

struct pipe_closer {
    void operator()(FILE* f) const { pclose(f); }
};

inline std::string run_text(const std::string& cmd) {
    std::unique_ptr<FILE, reference_detail::pipe_closer> p(popen(cmd.c_str(), "r"));
    std::string out;
    if (!p) return out;
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p.get())) > 0) out.append(chunk, n);
    return out;
}

inline std::pair<int, int> probe_size(const std::string& path) {
    std::istringstream in(run_text(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
        path + "'"));
    int w = 0, h = 0;
    char comma;
    in >> w >> comma >> h;
    return {w, h};
}

}  // namespace reference_detail

// Number of pictures in the stream, as ffprobe counts them.
inline int probe_picture_count(const std::string& path) {
    return std::atoi(reference_detail::run_text("ffprobe -v error -count_frames -select_streams "
                                                "v:0 -show_entries stream=nb_read_frames "
                                                "-of csv=p=0 '" +
                                                path + "'")
                         .c_str());
}

// Every picture of the stream decoded by ffmpeg to B,G,R,0 with the BT.601
// matrix the decoder uses (and the interlace-aware scaler for interlaced
// streams), placed top-left into a black 640x480 picture.
inline std::vector<picture> reference_pictures(const std::string& path, bool interlaced) {
    const auto [w, h] = reference_detail::probe_size(path);
    std::vector<picture> pictures;
    if (w <= 0 || h <= 0) {
        ADD_FAILURE() << "ffprobe gives no size for " << path;
        return pictures;
    }
    const std::string scale =
        std::string("scale=in_color_matrix=bt601") + (interlaced ? ":interl=1" : "");
    const std::string cmd = "ffmpeg -nostdin -v error -threads 1 -i '" + path + "' -vf " + scale +
                            " -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -";
    std::unique_ptr<FILE, reference_detail::pipe_closer> p(popen(cmd.c_str(), "r"));
    if (!p) return pictures;
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    while (fread(frame.data(), 1, frame.size(), p.get()) == frame.size()) {
        picture out(FRAME_PIXELS * 4, 0);
        for (int y = 0; y < std::min(h, 480); ++y)
            std::copy_n(frame.data() + static_cast<size_t>(y) * w * 4, std::min(w, 640) * 4,
                        out.data() + static_cast<size_t>(y) * 640 * 4);
        pictures.push_back(std::move(out));
    }
    return pictures;
}

// PSNR over the colour bytes of two 640x480 pictures (the fourth byte of a
// pixel is left out), every `step`-th pixel; 99 for identical pictures.
inline double psnr(const picture& a, const picture& b, size_t step = 1) {
    double sum = 0;
    size_t n = 0;
    for (size_t px = 0; px < FRAME_PIXELS; px += step) {
        for (size_t c = 0; c < 3; ++c) {
            const double d = double(a[px * 4 + c]) - double(b[px * 4 + c]);
            sum += d * d;
        }
        n += 3;
    }
    if (sum == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}
