// SPDX-License-Identifier: GPL-2.0-or-later
// MP3 decode and output: libmad in synchronous mode, fed from the file
// through a refill buffer, its first channel pushed to both DAC channels.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "audio/audio_control.h"
#include "audio/fifo_wait.h"
#include "audio/mp3f.h"
#include "audio/resample.h"
#include "common/file_handle.h"

namespace {

constexpr int kMp3FifoRetries = 1024;

// Finishes the decoder however the run ended.
struct decoder_owner {
    struct mad_decoder* decoder;
    ~decoder_owner() { mad_decoder_finish(decoder); }
};

// Reads up to `want` bytes at `at` in the buffer. A short read means the
// file has nothing more to give, whatever its measured length said.
void refill(mp3fbuff* b, uint32_t at, uint32_t want) {
    want = std::min(want, b->flen - b->fpos);
    const auto got = static_cast<uint32_t>(fread(b->fbuf + at, 1, want, b->fp));
    b->fpos += got;
    b->fbsize = at + got;
    if (got < want || b->fpos >= b->flen) b->at_end = true;
}

void push_all(const std::vector<int16_t>& samples) {
    for (const int16_t s : samples) {
        wait_fifo_room(kMp3FifoRetries);
        AUDIO_DacFifoSetData(s, s);
    }
}

// Only the first channel is played: once a frame is decoded (the joint
// stereo modes need both channels' subband samples for that) it is made a
// single-channel frame, so that the synthesis, half the decoder's time on a
// stereo stream, skips the second channel. The first channel's samples are
// the same: each channel is synthesised on its own. The next frame's header
// is read afresh.
enum mad_flow first_channel_only(void*, const struct mad_stream*, struct mad_frame* frame) {
    frame->header.mode = MAD_MODE_SINGLE_CHANNEL;
    return MAD_FLOW_CONTINUE;
}

// The first channel through the resampler, at full precision: the
// resampler rounds to 16 bits itself.
void output_resampled(mono_resampler* rs, const struct mad_pcm* pcm) {
    std::vector<float> in(pcm->length);
    std::vector<int16_t> out;
    for (unsigned i = 0; i < pcm->length; ++i)
        in[i] = std::clamp(float(mad_f_todouble(pcm->samples[0][i])), -1.0f, 1.0f);
    if (in.empty()) return;
    resample(rs, in, out);
    push_all(out);
}

}  // namespace

int scale(mad_fixed_t sample) {
    // Round to the nearest 16-bit step, clip to [-1.0, 1.0), drop the
    // fraction bits below 16. The clip is tested before the addition so that
    // the addition cannot overflow.
    constexpr mad_fixed_t kHalfStep = 1 << (MAD_F_FRACBITS + 1 - 16 - 1);
    constexpr mad_fixed_t kMax = MAD_F_ONE - 1;
    constexpr mad_fixed_t kMin = -MAD_F_ONE;
    if (sample > kMax - kHalfStep)
        sample = kMax;
    else if (sample < kMin - kHalfStep)
        sample = kMin;
    else
        sample += kHalfStep;
    return sample >> (MAD_F_FRACBITS + 1 - 16);
}

enum mad_flow input(void* data, struct mad_stream* stream) {
    auto* b = static_cast<mp3fbuff*>(data);
    // The remaining bytes and the guard went out last time: nothing is left.
    if (b->guarded) return MAD_FLOW_STOP;

    // The decoder's unfinished frame moves to the front; on the first call
    // that is the whole pre-read.
    uint32_t unproc = b->fbsize;
    if (b->started)
        unproc = std::min<uint32_t>(static_cast<uint32_t>(stream->bufend - stream->next_frame),
                                    b->fbsize);
    memmove(b->fbuf, b->fbuf + (b->fbsize - unproc), unproc);

    // No progress on a full buffer: the frame at its start (real or a chance
    // sync in junk) does not fit with the guard bytes. A larger buffer holds
    // any legal frame; past the bound the first byte goes, so every call
    // moves the stream on.
    if (b->started && !b->at_end && unproc == b->fbsize && b->fbsize == b->fbcap) {
        if (b->fbcap < kMp3MaxBuffer) {
            b->fbcap = std::min(2 * b->fbcap, kMp3MaxBuffer);
        } else {
            --unproc;
            memmove(b->fbuf, b->fbuf + 1, unproc);
        }
    }

    if (b->at_end)
        b->fbsize = unproc;
    else
        refill(b, unproc, b->fbcap - unproc);

    // The decoder takes a frame only when MAD_BUFFER_GUARD bytes follow it,
    // so the last frame of the file needs zero bytes after it.
    uint32_t length = b->fbsize;
    if (b->at_end) {
        memset(b->fbuf + b->fbsize, 0, MAD_BUFFER_GUARD);
        length += MAD_BUFFER_GUARD;
        b->guarded = true;
    }
    b->started = true;
    mad_stream_buffer(stream, b->fbuf, length);
    return MAD_FLOW_CONTINUE;
}

enum mad_flow output(void* data, const struct mad_header*, struct mad_pcm* pcm) {
    // The first channel goes to both outputs; the frame's own rate and
    // channel count are not looked at (the codec runs at the first header's
    // rate, or the samples are resampled from it).
    const auto* b = static_cast<const mp3fbuff*>(data);
    if (b && b->resampler) {
        output_resampled(b->resampler, pcm);
        return MAD_FLOW_CONTINUE;
    }
    const mad_fixed_t* first = pcm->samples[0];
    for (unsigned i = 0; i < pcm->length; ++i) {
        wait_fifo_room(kMp3FifoRetries);
        const int sample_l = scale(first[i]);
        AUDIO_DacFifoSetData(sample_l, sample_l);
    }
    return MAD_FLOW_CONTINUE;
}

enum mad_flow error(void*, struct mad_stream*, struct mad_frame*) {
    // A bad frame yields no samples; playback goes on after it.
    return MAD_FLOW_CONTINUE;
}

int decode(mp3fbuff* mp3fp) {
    struct mad_decoder decoder;
    mad_decoder_init(&decoder, mp3fp, input, nullptr, first_channel_only, output, error, nullptr);
    decoder_owner owner{&decoder};
    return mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
}

void mp3_preread(mp3fbuff* b, FILE* fp) {
    memset(b, 0, sizeof *b);
    b->fp = fp;
    b->fbcap = kMp3Refill;
    const long fsta = ftell(fp);
    fseek(fp, 0, SEEK_END);
    const long fend = ftell(fp);
    b->flen = fend > fsta ? static_cast<uint32_t>(fend - fsta) : 0;

    // Decoding begins after an ID3v2 tag, so that tag bytes (pictures,
    // random payloads) are never decoded as sound.
    fseek(fp, 0, SEEK_SET);
    refill(b, 0, kMp3Refill);
    const uint32_t start = id3v2_audio_start(b->fbuf, b->fbsize);
    if (start > 0) {
        b->at_end = false;
        b->fpos = std::min(start, b->flen);
        fseek(fp, static_cast<long>(b->fpos), SEEK_SET);
        refill(b, 0, kMp3Refill);
    }
}

void playamp3(const char* filename) {
    std::unique_ptr<mp3fbuff> record(new (std::nothrow) mp3fbuff);
    if (!record) {
        fputs("Mem alloc error\n", stderr);
        return;
    }
    unique_file fp = open_file(filename, "r");
    if (!fp) {
        fprintf(stderr, "File %s can not open\n", filename);
        return;
    }

    mp3_preread(record.get(), fp.get());
    getmp3finfo(filename);
    // A free-format frame's length shows only by the next header, which the
    // decoder looks for among the bytes it holds: it gets room for two of
    // the longest frames from the start, so that it can decode the first.
    if (finfo.freekbps > 0 && !record->at_end) {
        record->fbcap = kMp3MaxBuffer;
        refill(record.get(), record->fbsize, kMp3MaxBuffer - record->fbsize);
    }
    unique_resampler rs;
    if (finfo.resample) rs = make_resampler(finfo.truesampfreq, finfo.dacsampfreq);
    record->resampler = rs.get();
    puts("Now palying...");
    const uint64_t pushed = audio_pairs_pushed;
    decode(record.get());
    if (rs) {
        // What the resampler's filter still holds.
        std::vector<int16_t> rest;
        resample(rs.get(), {}, rest);
        push_all(rest);
    }
    // A file too short for a whole frame (or with none the decoder takes)
    // would otherwise end without a word.
    if (audio_pairs_pushed == pushed)
        fprintf(stderr, "Mp3 file not played: no frame of %s could be decoded\n", filename);
}
