#include "sim/capture/wav_capture.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t kBlockFrames = 8192;

std::string file_name(int index) {
    return index == 1 ? "audio.wav" : "audio-" + std::to_string(index) + ".wav";
}

void flush(wav_capture& w) {
    if (w.file && w.pending_frames > 0) {
        const sf_count_t frames = sf_count_t(w.pending_frames);
        if (sf_writef_short(w.file.get(), w.pending.data(), frames) != frames) w.failed = true;
    }
    w.pending_frames = 0;
}

// Room for `n` more frames in the block, up to a full block.
size_t room(const wav_capture& w, uint64_t n) {
    return size_t(std::min<uint64_t>(n, kBlockFrames - w.pending_frames));
}

void begin_file(wav_capture& w, uint32_t rate) {
    flush(w);
    w.file.reset();
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    w.files++;
    const std::string name = file_name(w.files);
    w.file.reset(sf_open((w.dir + "/" + name).c_str(), SFM_WRITE, &info));
    if (!w.file) w.failed = true;
    w.names.push_back(name);
    w.rate = rate;
    w.frames = 0;
}

// A rate change starts a new file, unless nothing was written at the old rate.
void ensure_file(wav_capture& w, uint32_t rate) {
    if (w.files > 0 && rate == w.rate) return;
    if (w.files > 0 && w.frames == 0 && w.file) {
        // Reopen at the new rate under the same name.
        w.files--;
        w.names.pop_back();
    }
    begin_file(w, rate);
}

}  // namespace

void wav_open(wav_capture& w, const std::string& dir) {
    w = wav_capture{};
    w.dir = dir;
    w.pending.assign(kBlockFrames * 2, 0);
}

void wav_prepare(wav_capture& w, uint32_t rate) {
    ensure_file(w, rate);
}

void wav_write(wav_capture& w, const sample_pair* pairs, size_t n, uint32_t rate) {
    if (n == 1 && w.files > 0 && rate == w.rate && w.pending_frames + 1 < kBlockFrames) {
        // One pair, the DAC's usual take: into the block and no more.
        int16_t* to = w.pending.data() + w.pending_frames * 2;
        to[0] = pairs[0][0];
        to[1] = pairs[0][1];
        w.pending_frames++;
        w.frames++;
        return;
    }
    ensure_file(w, rate);
    w.frames += n;
    while (n > 0) {
        const size_t run = room(w, n);
        int16_t* to = w.pending.data() + w.pending_frames * 2;
        for (size_t i = 0; i < run; ++i) {
            to[2 * i] = pairs[i][0];
            to[2 * i + 1] = pairs[i][1];
        }
        w.pending_frames += run;
        if (w.pending_frames == kBlockFrames) flush(w);
        pairs += run;
        n -= run;
    }
}

void wav_silence(wav_capture& w, uint64_t n, uint32_t rate) {
    ensure_file(w, rate);
    w.frames += n;
    while (n > 0) {
        const size_t run = room(w, n);
        std::fill_n(w.pending.data() + w.pending_frames * 2, run * 2, int16_t(0));
        w.pending_frames += run;
        if (w.pending_frames == kBlockFrames) flush(w);
        n -= run;
    }
}

void wav_close(wav_capture& w, uint32_t rate) {
    if (w.files == 0) begin_file(w, rate);
    flush(w);
    w.file.reset();
}

}  // namespace sim
