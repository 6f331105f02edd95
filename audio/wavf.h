#pragma once
// WAV player: reads the fixed fields of the canonical 44-byte RIFF/WAVE
// header, sets the codec rate from it and plays the first 16-bit sample of
// every 4-byte group of the data on both DAC channels.

#include <cstdint>
#include <cstdio>

// Header fields, read at fixed offsets; the chunk structure is not walked.
typedef struct _wavfinfo_ {
    const char* fname;     // the name passed to playawav, not copied
    char eflag[4];         // bytes 0-3, "RIFF"
    int32_t ilength;       // bytes 4-7, RIFF chunk size (not used)
    char wavflag[4];       // bytes 8-11, "WAVE"
    int16_t chanel;        // bytes 22-23
    int32_t samp_rate;     // bytes 24-27
    int32_t ispeed;        // bytes 28-31, bytes per second
    int16_t samp_bit;      // bytes 34-35
    int32_t samp_datanum;  // not used: the data length comes from the file size
} wavfinfo, *pwavfinfo;

// Offset of the sample data: everything after the canonical header is played.
inline constexpr long kWavDataOffset = 44;

// The sample word: receives each 4-byte group of sample data, little-endian,
// so that its low 16 bits are the group's first two bytes.
extern int32_t audio_buffer[1];

void playawav(const char* filename);
void getwavfinfo(FILE* fp, pwavfinfo pinfo);
// 0 when both tags pass (three letters each), -1 otherwise.
int checkwavf(pwavfinfo p);
void print_wavfinfo(pwavfinfo p);
