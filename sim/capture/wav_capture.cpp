// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/capture/wav_capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "sim/capture/capture_names.h"

namespace sim {

namespace {

constexpr size_t kBlockFrames = 8192;

// The capture stops at its first failure; the run goes on without it.
void fail(wav_capture& w, int err, const char* fallback) {
    w.failed = true;
    w.file.reset();
    w.pending_frames = 0;
    if (w.errors) capture_failed(*w.errors, w.names.back(), err, fallback);
}

void flush(wav_capture& w) {
    if (w.file && w.pending_frames > 0) {
        const sf_count_t frames = sf_count_t(w.pending_frames);
        errno = 0;
        if (sf_writef_short(w.file.get(), w.pending.data(), frames) != frames)
            return fail(w, errno, sf_strerror(w.file.get()));
    }
    w.pending_frames = 0;
}

// What the file holds so far, and a header that says so.
void update_header(wav_capture& w) {
    w.header_due = w.frames + w.rate;
    flush(w);
    if (!w.file) return;
    errno = 0;
    sf_command(w.file.get(), SFC_UPDATE_HEADER_NOW, nullptr, 0);
    w.header_frames = w.frames;
    if (sf_error(w.file.get()) != SF_ERR_NO_ERROR) fail(w, errno, sf_strerror(w.file.get()));
}

void close_file(wav_capture& w) {
    flush(w);
    if (!w.file) return;
    errno = 0;
    const int rc = sf_close(w.file.release());
    if (rc != SF_ERR_NO_ERROR) fail(w, errno, sf_error_number(rc));
}

// Room for `n` more frames in the block, up to a full block, up to the next
// header update, so that each update covers a whole number of seconds
// however many frames come at once, and up to the end of the file.
size_t room(const wav_capture& w, uint64_t n) {
    return size_t(std::min({n, uint64_t(kBlockFrames - w.pending_frames), w.header_due - w.frames,
                            w.max_frames - w.frames}));
}

// `n` frames were put in the block.
void added(wav_capture& w, size_t n) {
    w.pending_frames += n;
    w.frames += n;
    if (w.pending_frames == kBlockFrames) flush(w);
    if (w.frames >= w.header_due) update_header(w);
}

void begin_file(wav_capture& w, uint32_t rate) {
    close_file(w);
    if (w.failed) return;
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    w.files++;
    const std::string name = audio_file_name(w.files);
    w.names.push_back(name);
    w.rate = rate;
    w.frames = 0;
    w.header_due = rate;
    // The library's first header gives a RIFF size that no reader takes
    // (8): the file is made under a name of its own and takes its real name
    // once its header is one readers take, so that a run killed at any
    // moment leaves no WAV that is not one.
    const std::string path = w.dir + "/" + name;
    const std::string part = path + PART_SUFFIX;
    errno = 0;
    w.file.reset(sf_open(part.c_str(), SFM_WRITE, &info));
    if (!w.file) return fail(w, errno, sf_strerror(nullptr));
    update_header(w);
    if (!w.failed && rename(part.c_str(), path.c_str()) != 0) fail(w, errno, "cannot rename");
}

// A rate change starts a new file, unless nothing was written at the old
// rate; so does a full file.
void ensure_file(wav_capture& w, uint32_t rate) {
    if (w.failed) return;
    if (w.files > 0 && w.frames >= w.max_frames) return begin_file(w, rate);
    if (w.files > 0 && rate == w.rate) return;
    if (w.files > 0 && w.frames == 0 && w.file) {
        // Reopen at the new rate under the same name.
        w.files--;
        w.names.pop_back();
    }
    begin_file(w, rate);
}

}  // namespace

void wav_open(wav_capture& w, const std::string& dir, capture_error_log* errors) {
    w = wav_capture{};
    w.dir = dir;
    w.errors = errors;
    w.pending.assign(kBlockFrames * 2, 0);
}

void wav_prepare(wav_capture& w, uint32_t rate) {
    ensure_file(w, rate);
}

void wav_write(wav_capture& w, const sample_pair* pairs, size_t n, uint32_t rate) {
    ensure_file(w, rate);
    while (n > 0 && w.file) {
        ensure_file(w, rate);
        if (!w.file) return;
        const size_t run = room(w, n);
        int16_t* to = w.pending.data() + w.pending_frames * 2;
        for (size_t i = 0; i < run; ++i) {
            to[2 * i] = pairs[i][0];
            to[2 * i + 1] = pairs[i][1];
        }
        added(w, run);
        pairs += run;
        n -= run;
    }
}

void wav_silence(wav_capture& w, uint64_t n, uint32_t rate) {
    ensure_file(w, rate);
    while (n > 0 && w.file) {
        ensure_file(w, rate);
        if (!w.file) return;
        const size_t run = room(w, n);
        std::fill_n(w.pending.data() + w.pending_frames * 2, run * 2, int16_t(0));
        added(w, run);
        n -= run;
    }
}

void wav_beat(wav_capture& w) {
    if (w.file && (w.pending_frames > 0 || w.header_frames != w.frames)) update_header(w);
}

void wav_close(wav_capture& w, uint32_t rate) {
    if (w.files == 0) begin_file(w, rate);
    close_file(w);
}

}  // namespace sim
