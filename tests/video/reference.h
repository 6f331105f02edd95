#pragma once
// An independent decode of a stream (ffmpeg), for comparing shown pictures.

#include <string>
#include <vector>

#include "tests/video/harness.h"

// Number of pictures in the stream, as ffprobe counts them.
int probe_picture_count(const std::string& path);

// Every picture of the stream decoded by ffmpeg to B,G,R,0 with libmpeg2's
// BT.601 matrix, placed top-left into a black 640x480 picture.
std::vector<picture> reference_pictures(const std::string& path, bool interlaced);

// PSNR over the colour bytes of two 640x480 pictures (the fourth byte of a
// pixel is left out); 99 for identical pictures.
double psnr(const picture& a, const picture& b, size_t step = 1);
