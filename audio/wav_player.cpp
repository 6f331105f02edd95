// WAV player.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "audio/audio_control.h"
#include "audio/fifo_wait.h"
#include "audio/file_handle.h"
#include "audio/rate_choice.h"
#include "audio/wavf.h"
#include "hw/pause.h"

int32_t audio_buffer[1];

namespace {

constexpr int kWavFifoRetries = 128;

// Header fields are little-endian whatever the host. A short read leaves the
// missing bytes zero, so a truncated header reads as zeros.
uint32_t read_le(FILE* fp, int width) {
    unsigned char b[4] = {0, 0, 0, 0};
    (void)fread(b, 1, static_cast<size_t>(width), fp);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void read_tag(FILE* fp, char tag[4]) {
    memset(tag, 0, 4);
    (void)fread(tag, 1, 4, fp);
}

// Reads up to 4 bytes into the low bytes of the sample word, little-endian;
// bytes that are not read keep the word's previous values.
void read_group(FILE* fp, int count) {
    unsigned char b[4];
    const size_t got = fread(b, 1, static_cast<size_t>(count), fp);
    auto word = static_cast<uint32_t>(audio_buffer[0]);
    for (size_t i = 0; i < got; ++i)
        word = (word & ~(0xFFu << (8 * i))) | uint32_t(b[i]) << (8 * i);
    audio_buffer[0] = static_cast<int32_t>(word);
}

// One pair: the sample on both channels. Only its low 16 bits reach the DAC.
void push_sample(int32_t sample) {
    wait_fifo_room(kWavFifoRetries);
    const auto s16 = static_cast<int16_t>(sample);
    AUDIO_DacFifoSetData(s16, s16);
}

}  // namespace

void getwavfinfo(FILE* fp, pwavfinfo pinfo) {
    fseek(fp, 0, SEEK_SET);
    read_tag(fp, pinfo->eflag);
    pinfo->ilength = static_cast<int32_t>(read_le(fp, 4));
    read_tag(fp, pinfo->wavflag);
    fseek(fp, 22, SEEK_SET);
    pinfo->chanel = static_cast<int16_t>(read_le(fp, 2));
    pinfo->samp_rate = static_cast<int32_t>(read_le(fp, 4));
    pinfo->ispeed = static_cast<int32_t>(read_le(fp, 4));
    fseek(fp, 2, SEEK_CUR);  // block alignment, not used
    pinfo->samp_bit = static_cast<int16_t>(read_le(fp, 2));
}

int checkwavf(pwavfinfo p) {
    // Three letters, not four: a big-endian RIFX file passes.
    if (p->eflag[0] != 'R' || p->eflag[1] != 'I' || p->eflag[2] != 'F') {
        puts("RIFF flag check error it may be not a wav file");
        return -1;
    }
    if (p->wavflag[0] != 'W' || p->wavflag[1] != 'A' || p->wavflag[2] != 'V') {
        printf("WAVE flag check error it may be not a wav file");
        return -1;
    }
    return 0;
}

void print_wavfinfo(pwavfinfo p) {
    puts("\n============================================");
    printf("File     name  : %s\n", p->fname);
    printf("Chanel   num   : %d\n", p->chanel);
    printf("Samling  rate  : %d\n", p->samp_rate);
    printf("Sample   bit   : %d\n", p->samp_bit);
    printf("Transfer speed : %d\n", p->ispeed);
}

void playawav(const char* filename) {
    wavfinfo info{};
    info.fname = filename;
    hw_usleep(500000);

    // Three opens, each for one job: measure, read the header, play.
    long filelen = 0;
    {
        unique_file fp = open_file(filename, "r");
        if (!fp) {
            fputs("Wav File Open error\n", stderr);
            return;
        }
        fseek(fp.get(), 0, SEEK_END);
        filelen = ftell(fp.get()) - kWavDataOffset;
    }
    {
        unique_file fp = open_file(filename, "r");
        if (!fp) return;
        getwavfinfo(fp.get(), &info);
    }
    if (checkwavf(&info) == -1) {
        fputs("Wav file check error skip\n", stderr);
        return;
    }
    const long loops = filelen / 4;
    const long rest = filelen % 4;  // negative for a file shorter than the header

    unique_file fp = open_file(filename, "r");
    if (!fp) return;
    fseek(fp.get(), kWavDataOffset, SEEK_SET);

    print_wavfinfo(&info);
    set_rate_for(info.samp_rate);
    puts("\nNow playing ........");

    for (long i = 0; i < loops; ++i) {
        read_group(fp.get(), 4);
        push_sample(audio_buffer[0]);
    }

    // The last 1 to 3 bytes land in the low bytes of the sample word. Each
    // gets one push of the word shifted right by one; all of them come from
    // the one word, since nothing beyond it holds a sample.
    if (rest > 0) {
        read_group(fp.get(), static_cast<int>(rest));
        for (long i = 0; i < rest; ++i) {
            push_sample(audio_buffer[0] >> 1);
            puts("\nhere ........");
        }
    }
}
