// SPDX-License-Identifier: GPL-2.0-or-later
// WAV player.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_control.h"
#include "audio/fifo_wait.h"
#include "audio/rate_choice.h"
#include "audio/resample.h"
#include "audio/wavf.h"
#include "common/file_handle.h"
#include "hw/pause.h"

int32_t audio_buffer[1];

namespace {

constexpr int kWavFifoRetries = 128;
// Bytes read at a time while walking the chunks; more than one step needs.
constexpr size_t kWavReadBytes = 4096;
static_assert(kWavReadBytes >= kWavStepBytes);

// Header fields are little-endian whatever the host. Only the bytes read
// count, so a truncated header reads as zeros.
uint32_t read_le(FILE* fp, int width) {
    unsigned char b[4];
    const size_t got = fread(b, 1, static_cast<size_t>(width), fp);
    uint32_t v = 0;
    for (size_t i = 0; i < got; ++i) v |= uint32_t(b[i]) << (8 * i);
    return v;
}

// A tag the file cuts short is completed with zeros.
void read_tag(FILE* fp, char tag[4]) {
    const size_t got = fread(tag, 1, 4, fp);
    memset(tag + got, 0, 4 - got);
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

// Walks the chunk list with reads at the offsets the walk asks for, so that
// a chunk it skips (a large LIST, a picture) is never held.
wav_layout walk_chunks(FILE* fp, const unsigned char riff[4], uint64_t file_size) {
    wav_layout w = wav_walk_start(riff);
    std::array<unsigned char, kWavReadBytes> buf;
    while (w.status == wav_walk_status::need_bytes) {
        const uint64_t at = w.next;
        if (at > uint64_t(LONG_MAX) || fseek(fp, static_cast<long>(at), SEEK_SET) != 0) break;
        const size_t got = fread(buf.data(), 1, buf.size(), fp);
        w = wav_walk(w, std::span(buf.data(), got), at, file_size);
        if (w.status == wav_walk_status::need_bytes && w.next == at) break;  // a short read
    }
    if (w.status == wav_walk_status::need_bytes)
        w.status = w.has_fmt ? wav_walk_status::no_data : wav_walk_status::no_fmt;
    return w;
}

// One pair: the sample on both channels. Only its low 16 bits reach the DAC.
void push_sample(int32_t sample) {
    wait_fifo_room(kWavFifoRetries);
    const auto s16 = static_cast<int16_t>(sample);
    AUDIO_DacFifoSetData(s16, s16);
}

// The first channel of one frame as a 16-bit sample: 8-bit samples are
// unsigned with 128 for silence.
int16_t first_sample(const unsigned char* frame, unsigned width, bool big_endian) {
    if (width == 1) return static_cast<int16_t>((frame[0] - 128) * 256);
    return static_cast<int16_t>(big_endian ? frame[0] << 8 | frame[1] : frame[0] | frame[1] << 8);
}

void push_all(const std::vector<int16_t>& samples) {
    for (const int16_t s : samples) push_sample(s);
}

// Every file the exact path does not take (one channel or more than two,
// 8-bit, big-endian, a rate the codec lacks): the first channel of every
// whole frame, on both DAC channels, through `rs` when the file's rate is
// resampled. A last frame cut short is not played.
void play_first_channel(FILE* fp, const wav_layout& w, mono_resampler* rs) {
    const unsigned width = w.fmt.bits / 8u;
    const size_t frame = size_t(w.fmt.channels) * width;
    std::vector<unsigned char> buf(std::max<size_t>(1, kWavReadBytes / frame) * frame);
    std::vector<float> in;
    std::vector<int16_t> out;
    uint64_t left = w.data_length - w.data_length % frame;
    while (left > 0) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        const size_t got = fread(buf.data(), 1, want, fp);
        in.clear();
        for (size_t at = 0; at + frame <= got; at += frame) {
            const int16_t s = first_sample(&buf[at], width, w.big_endian);
            if (rs)
                in.push_back(float(s) / 32768.0f);
            else
                push_sample(s);
        }
        if (rs && !in.empty()) {
            resample(rs, in, out);
            push_all(out);
        }
        if (got < want) break;
        left -= got;
    }
    if (rs) {
        resample(rs, {}, out);
        push_all(out);
    }
}

}  // namespace

void getwavfinfo(FILE* fp, pwavfinfo pinfo) {
    fseek(fp, 0, SEEK_END);
    const long size = ftell(fp);
    const uint64_t file_size = size > 0 ? static_cast<uint64_t>(size) : 0;
    fseek(fp, 0, SEEK_SET);
    read_tag(fp, pinfo->eflag);
    pinfo->ilength = static_cast<int32_t>(read_le(fp, 4));
    read_tag(fp, pinfo->wavflag);

    pinfo->layout =
        walk_chunks(fp, reinterpret_cast<const unsigned char*>(pinfo->eflag), file_size);
    const wav_layout& w = pinfo->layout;
    if (w.has_fmt) {
        pinfo->chanel = static_cast<int16_t>(w.fmt.channels);
        pinfo->samp_rate = static_cast<int32_t>(w.fmt.rate);
        pinfo->ispeed = static_cast<int32_t>(w.fmt.byte_rate);
        pinfo->samp_bit = static_cast<int16_t>(w.fmt.bits);
    }
    pinfo->samp_datanum = static_cast<int32_t>(std::min<uint64_t>(w.data_length, INT32_MAX));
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

std::string wav_refusal(const wavfinfo* p) {
    const wav_layout& w = p->layout;
    if (!w.has_fmt) return "no complete fmt chunk";
    char line[64];
    if (!wav_is_pcm(w.fmt)) {
        if (w.fmt.format_tag == kWavFormatExtensible)
            snprintf(line, sizeof line, "extensible format with subformat 0x%04X is not PCM",
                     unsigned(w.fmt.subformat));
        else
            snprintf(line, sizeof line, "format 0x%04X is not PCM", unsigned(w.fmt.format_tag));
        return line;
    }
    if (w.fmt.bits != 8 && w.fmt.bits != 16) {
        snprintf(line, sizeof line, "%u-bit samples, only 8 and 16 bits play",
                 unsigned(w.fmt.bits));
        return line;
    }
    if (w.fmt.channels == 0) return "no channels";
    // A frame is one sample of each channel: a header whose frame size says
    // otherwise (65535 channels in frames of 4 bytes) cannot be played as
    // either.
    if (w.fmt.block_align != uint32_t(w.fmt.channels) * (w.fmt.bits / 8u)) {
        snprintf(line, sizeof line, "%u channels of %u bits in frames of %u bytes",
                 unsigned(w.fmt.channels), unsigned(w.fmt.bits), unsigned(w.fmt.block_align));
        return line;
    }
    const int hz = static_cast<int>(std::min<uint32_t>(w.fmt.rate, INT32_MAX));
    if (plan_rate(hz).row->hz != hz && !plan_rate(hz).resample) {
        snprintf(line, sizeof line, "sample rate %u Hz", unsigned(w.fmt.rate));
        return line;
    }
    if (!w.has_data) return "no data chunk";
    if (w.data_length == 0) return "no sample data";
    return "";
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

    // Three opens, each for one job: see that it opens, read the header,
    // play.
    {
        unique_file fp = open_file(filename, "r");
        if (!fp) {
            fputs("Wav File Open error\n", stderr);
            return;
        }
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
    if (const std::string why = wav_refusal(&info); !why.empty()) {
        fprintf(stderr, "Wav file not played: %s\n", why.c_str());
        return;
    }
    const wav_layout& w = info.layout;
    const auto loops = static_cast<long>(w.data_length / 4);
    const auto rest = static_cast<long>(w.data_length % 4);

    unique_file fp = open_file(filename, "r");
    if (!fp) return;
    fseek(fp.get(), static_cast<long>(w.data_offset), SEEK_SET);

    const rate_plan plan = plan_rate(info.samp_rate);
    unique_resampler rs;
    if (plan.resample && !(rs = make_resampler(info.samp_rate, plan.row->hz))) {
        fprintf(stderr, "Wav file not played: no resampler from %d Hz\n", info.samp_rate);
        return;
    }

    print_wavfinfo(&info);
    set_rate_for(info.samp_rate);
    puts("\nNow playing ........");

    // 16-bit little-endian stereo at a rate the codec has: the exact path,
    // the samples reach the DAC as they are in the file.
    if (rs || w.fmt.bits != 16 || w.fmt.channels != 2 || w.big_endian) {
        play_first_channel(fp.get(), w, rs.get());
        return;
    }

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
