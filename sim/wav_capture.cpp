/*
 * Writes stereo 16-bit WAV files and starts another when the sample rate changes. Sound and
 * silence pass through one buffer of interleaved samples, written out when a block is full, before
 * a new file and at close. wav_open has to come first, since it resets the state; wav_close writes
 * what is left. A failure only sets a flag, and later calls go on.
 */
#include "sim/wav_capture.h"

namespace sim {

namespace {

constexpr size_t kBlockFrames = 8192;

std::string file_name(int index) {
    return index == 1 ? "audio.wav" : "audio-" + std::to_string(index) + ".wav";
}

void flush(wav_capture& w) {
    if (w.file && !w.pending.empty()) {
        const sf_count_t frames = sf_count_t(w.pending.size() / 2);
        if (sf_writef_short(w.file.get(), w.pending.data(), frames) != frames) w.failed = true;
    }
    w.pending.clear();
}

void begin_file(wav_capture& w, uint32_t rate) {
    // The buffered samples belong to the old rate, so they go out first.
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
    w.pending.reserve(kBlockFrames * 2);
}

void wav_prepare(wav_capture& w, uint32_t rate) { ensure_file(w, rate); }

void wav_write(wav_capture& w, const sample_pair* pairs, size_t n, uint32_t rate) {
    ensure_file(w, rate);
    for (size_t i = 0; i < n; ++i) {
        w.pending.push_back(pairs[i][0]);
        w.pending.push_back(pairs[i][1]);
        if (w.pending.size() >= kBlockFrames * 2) flush(w);
    }
    // Frames still buffered count too, so ensure_file does not reuse the name of a file with sound
    // waiting.
    w.frames += n;
}

void wav_silence(wav_capture& w, uint64_t n, uint32_t rate) {
    ensure_file(w, rate);
    for (uint64_t i = 0; i < n; ++i) {
        w.pending.push_back(0);
        w.pending.push_back(0);
        if (w.pending.size() >= kBlockFrames * 2) flush(w);
    }
    w.frames += n;
}

void wav_close(wav_capture& w, uint32_t rate) {
    // With no sound at all, audio.wav is still opened, to hold no frames.
    if (w.files == 0) begin_file(w, rate);
    flush(w);
    w.file.reset();
}

}  // namespace sim
