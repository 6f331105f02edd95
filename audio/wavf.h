// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// WAV player: walks the RIFF chunks for the format and the sound data,
// prints the header fields, sets the codec rate and plays the first channel
// of the data chunk on both DAC channels. 16-bit stereo at a rate the codec
// has plays its first sample of every 4-byte group as it is; other files
// are converted to 16 bits and, at a rate the codec lacks, resampled.

#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/wav_chunks.h"

// Header fields: the tags at fixed offsets, the rest from the fmt chunk.
typedef struct _wavfinfo_ {
    const char* fname;     // the name passed to playawav, not copied
    char eflag[4];         // bytes 0-3, "RIFF"
    int32_t ilength;       // bytes 4-7, RIFF chunk size (not used)
    char wavflag[4];       // bytes 8-11, "WAVE"
    int16_t chanel;        // fmt: channels
    int32_t samp_rate;     // fmt: samples per second
    int32_t ispeed;        // fmt: bytes per second
    int16_t samp_bit;      // fmt: bits per sample
    int32_t samp_datanum;  // data: length in bytes, cut at the end of the file
    wav_layout layout;     // the chunk walk: format and where the data lies
} wavfinfo, *pwavfinfo;

// The sample word: receives each 4-byte group of sample data, little-endian,
// so that its low 16 bits are the group's first two bytes.
extern int32_t audio_buffer[1];

void playawav(const char* filename);
// Reads the tags and walks the chunks of the open file.
void getwavfinfo(FILE* fp, pwavfinfo pinfo);
// 0 when both tags pass (three letters each), -1 otherwise.
int checkwavf(pwavfinfo p);
// Why the file cannot be played as it is; empty when it can.
std::string wav_refusal(const wavfinfo* p);
void print_wavfinfo(pwavfinfo p);
