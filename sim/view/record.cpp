// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/view/record.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace sim {

namespace {

// Queue bounds: pictures are large (a copy of layer 2's frame each), sound
// chunks small.
constexpr size_t kPicturesQueued = 2;
constexpr size_t kSoundsQueued = 256;
constexpr size_t kChunkPairs = 1024;
constexpr AVRational kVideoTimeBase{1, 1000};  // milliseconds of board time
// The sound goes on as silence while the DAC is quiet, up to this far behind
// the pictures: the DAC's pairs reach the recorder in chunks and from
// another thread, whose board time may lag the video thread's by a quarter
// of a second; half a second covers both (a chunk is 128 ms at 8000 Hz), so that silence is never
// put where the DAC played. The muxer interleaves by time and holds the pictures until sound covers
// them: that half second of pictures is what it holds at most.
constexpr int64_t kSoundLagNs = 500000000;
// A run whose DAC has not played by this board time gets its sound at this
// rate (until then the pictures wait for the DAC's own first rate, which a
// lossless recording keeps).
constexpr int64_t kQuietOpenNs = 2000000000;
constexpr uint32_t kQuietRate = 48000;

struct picture_job {
    mixer mix;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int64_t t_ns = 0;
};

struct sound_job {
    std::vector<int16_t> samples;  // interleaved pairs
    uint64_t silent = 0;           // or, with no samples, this many pairs of silence
    uint32_t rate = 0;
    int64_t first_ns = 0;
};

std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct recorder {
    std::string path;
    bool mkv = false;
    uint32_t fps = 25;
    bool wait = false;

    // Between the board and the worker.
    std::mutex mu;
    std::condition_variable work, room;
    std::deque<picture_job> pictures;
    std::deque<sound_job> sounds;
    std::vector<std::vector<uint8_t>> spare;  // pixel buffers for reuse
    bool closing = false;
    uint64_t left_out = 0;  // pictures the worker had no room for
    std::thread worker;

    // The board's side of the sound (the audio side's lock).
    sound_job pending;

    // The worker's side.
    AVFormatContext* out = nullptr;
    AVCodecContext* venc = nullptr;
    AVCodecContext* aenc = nullptr;
    AVStream* vstream = nullptr;
    AVStream* astream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* vframe = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> strip;  // rows of the output on their way to the converter
    int64_t last_vpts = -1;
    SwrContext* swr = nullptr;
    uint32_t swr_rate = 0;
    AVAudioFifo* afifo = nullptr;
    int64_t next_apts = 0;
    // Silence put in ahead of the DAC's own report of a dry spell, which
    // that report then no longer adds.
    int64_t padded = 0;
    int64_t last_picture_ns = 0;
    bool header = false;
    int64_t flush_due_ms = 0;     // board time of the next push of what is written to the file
    std::vector<AVPacket*> held;  // video packets from before the header
    std::string error;            // the first failure
    const board_face* face = nullptr;
};

namespace {

bool fail(recorder& r, const std::string& why) {
    if (r.error.empty()) {
        r.error = "cannot write " + r.path + ": " + why;
        fprintf(stderr, "virtual board: %s\n", r.error.c_str());
        r.face->file_failed(r.face->ctx, r.path, why);
    }
    return false;
}

bool write_packet(recorder& r, AVPacket* p, AVCodecContext* enc, AVStream* st) {
    av_packet_rescale_ts(p, enc->time_base, st->time_base);
    p->stream_index = st->index;
    const int64_t ms =
        p->pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(p->pts, st->time_base, {1, 1000});
    const int rc = av_interleaved_write_frame(r.out, p);
    if (rc < 0) return fail(r, av_error(rc));
    // About once a board second what the muxer wrote goes to the file, so
    // that a run killed hard leaves a recording of all but its last moments
    // (one that needs its end to be read, as MP4 does, is lost whatever).
    if (ms >= r.flush_due_ms) {
        r.flush_due_ms = ms + 1000;
        avio_flush(r.out->pb);
    }
    return true;
}

bool write_header(recorder& r) {
    AVDictionary* opts = nullptr;
    if (!r.mkv) av_dict_set(&opts, "movflags", "+faststart", 0);
    // A cluster is held in memory until it is closed: a second of it at
    // most, so that the file grows about once a board second and a run
    // killed hard loses no more.
    if (r.mkv) {
        av_dict_set(&opts, "cluster_time_limit", "1000", 0);
        av_dict_set(&opts, "cluster_size_limit", "1048576", 0);
    }
    // Fast pace: packets are interleaved by time only, whichever thread's
    // stream came first, so that every run gives the same file.
    if (r.wait) r.out->max_interleave_delta = 0;
    const int rc = avformat_write_header(r.out, &opts);
    av_dict_free(&opts);
    if (rc < 0) return fail(r, av_error(rc));
    r.header = true;
    for (AVPacket* p : r.held) {
        if (r.error.empty()) write_packet(r, p, r.venc, r.vstream);
        av_packet_free(&p);
    }
    r.held.clear();
    return r.error.empty();
}

// Sends a frame (null: the end) and writes or holds what comes out.
void encode(recorder& r, AVCodecContext* enc, AVStream* st, const AVFrame* frame) {
    if (!r.error.empty()) return;
    int rc = avcodec_send_frame(enc, frame);
    if (rc < 0) {
        fail(r, "encoder: " + av_error(rc));
        return;
    }
    while ((rc = avcodec_receive_packet(enc, r.packet)) >= 0) {
        if (!r.header) {
            r.held.push_back(av_packet_clone(r.packet));
        } else if (!write_packet(r, r.packet, enc, st)) {
            av_packet_unref(r.packet);
            return;
        }
        av_packet_unref(r.packet);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) fail(r, "encoder: " + av_error(rc));
}

void encode_picture(recorder& r, int64_t t_ns);
void pad_sound_to(recorder& r, int64_t t_ns);

// The mixer's output composed straight into the encoder's frame, or a strip
// of rows at a time through the converter: no whole picture of 1920x1080
// is held twice.
void compose(recorder& r, const mixer& m, const frame_view& layer2) {
    AVFrame* f = r.vframe;
    if (!r.sws) {
        for (int y = 0; y < MIX_OUT_HEIGHT; ++y)
            r.face->compose_row(m, layer2, y, f->data[0] + ptrdiff_t(y) * f->linesize[0]);
        return;
    }
    constexpr int kStrip = 16;
    const int stride[1] = {MIX_OUT_WIDTH * 3};
    r.strip.resize(size_t(stride[0]) * kStrip);
    for (int y0 = 0; y0 < MIX_OUT_HEIGHT; y0 += kStrip) {
        const int rows = std::min(kStrip, MIX_OUT_HEIGHT - y0);
        for (int y = 0; y < rows; ++y)
            r.face->compose_row(m, layer2, y0 + y, r.strip.data() + size_t(y) * size_t(stride[0]));
        const uint8_t* src[1] = {r.strip.data()};
        sws_scale(r.sws, src, stride, y0, rows, f->data, f->linesize);
    }
}

void do_picture(recorder& r, const picture_job& job) {
    const frame_view layer2{job.width ? job.pixels.data() : nullptr, job.width, job.height};
    if (av_frame_make_writable(r.vframe) < 0) {
        fail(r, "out of memory");
        return;
    }
    compose(r, job.mix, layer2);
    encode_picture(r, job.t_ns);
}

// The composed picture at board time `t_ns`.
void encode_picture(recorder& r, int64_t t_ns) {
    int64_t pts = std::llround(double(t_ns) / 1e6);
    if (pts <= r.last_vpts) pts = r.last_vpts + 1;
    r.last_vpts = pts;
    r.vframe->pts = pts;
    r.last_picture_ns = t_ns;
    encode(r, r.venc, r.vstream, r.vframe);
    pad_sound_to(r, t_ns - kSoundLagNs);
}

bool open_audio(recorder& r, uint32_t rate) {
    const AVCodec* codec = avcodec_find_encoder(r.mkv ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
    if (!codec) return fail(r, "no audio encoder");
    r.aenc = avcodec_alloc_context3(codec);
    r.aenc->sample_rate = int(rate);
    av_channel_layout_default(&r.aenc->ch_layout, 2);
    r.aenc->sample_fmt = r.mkv ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    r.aenc->time_base = {1, int(rate)};
    if (!r.mkv) r.aenc->bit_rate = 160000;
    if (r.out->oformat->flags & AVFMT_GLOBALHEADER) r.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(r.aenc, codec, nullptr);
    if (rc < 0) return fail(r, "audio encoder: " + av_error(rc));
    r.astream = avformat_new_stream(r.out, nullptr);
    avcodec_parameters_from_context(r.astream->codecpar, r.aenc);
    r.astream->time_base = r.aenc->time_base;
    r.afifo = av_audio_fifo_alloc(r.aenc->sample_fmt, 2, int(rate));
    r.next_apts = 0;
    return write_header(r);
}

// Frames of sound (at the recording's rate) in the file or on their way.
int64_t sound_frames(const recorder& r) {
    int64_t n = r.next_apts + av_audio_fifo_size(r.afifo);
    if (r.swr) n += swr_get_delay(r.swr, r.aenc->sample_rate);
    return n;
}

int64_t frames_at(const recorder& r, int64_t t_ns) {
    return std::llround(double(t_ns) * double(r.aenc->sample_rate) / 1e9);
}

// Encodes whole frames from the FIFO; with `all`, the short last one too.
void encode_sound(recorder& r, bool all) {
    const int size = r.aenc->frame_size > 0 ? r.aenc->frame_size : 4096;
    while (r.error.empty() && av_audio_fifo_size(r.afifo) > 0 &&
           (all || av_audio_fifo_size(r.afifo) >= size)) {
        AVFrame* f = av_frame_alloc();
        f->nb_samples = std::min(size, av_audio_fifo_size(r.afifo));
        f->format = r.aenc->sample_fmt;
        f->sample_rate = r.aenc->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &r.aenc->ch_layout);
        av_frame_get_buffer(f, 0);
        av_audio_fifo_read(r.afifo, reinterpret_cast<void**>(f->data), f->nb_samples);
        f->pts = r.next_apts;
        r.next_apts += f->nb_samples;
        encode(r, r.aenc, r.astream, f);
        av_frame_free(&f);
    }
}

// What the resampler still holds, into the FIFO.
void drain_resampler(recorder& r) {
    if (!r.swr) return;
    for (;;) {
        uint8_t** out = nullptr;
        av_samples_alloc_array_and_samples(&out, nullptr, 2, 4096, r.aenc->sample_fmt, 0);
        const int n = swr_convert(r.swr, out, 4096, nullptr, 0);
        if (n > 0) av_audio_fifo_write(r.afifo, reinterpret_cast<void**>(out), n);
        av_freep(&out[0]);
        av_freep(&out);
        if (n <= 0) break;
    }
    swr_free(&r.swr);
    r.swr_rate = 0;
}

// `n` frames of silence at the recording's rate, after what the resampler
// still holds.
void add_silence(recorder& r, int64_t n) {
    if (n <= 0 || !r.error.empty()) return;
    drain_resampler(r);
    constexpr int kChunk = 4096;
    uint8_t** zeros = nullptr;
    av_samples_alloc_array_and_samples(&zeros, nullptr, 2, kChunk, r.aenc->sample_fmt, 0);
    av_samples_set_silence(zeros, 0, kChunk, 2, r.aenc->sample_fmt);
    for (int64_t left = n; left > 0; left -= kChunk) {
        av_audio_fifo_write(r.afifo, reinterpret_cast<void**>(zeros),
                            int(std::min<int64_t>(left, kChunk)));
        encode_sound(r, false);
    }
    av_freep(&zeros[0]);
    av_freep(&zeros);
}

// The sound made to reach board time `t_ns` with silence, the DAC being
// quiet up to there.
void pad_sound_to(recorder& r, int64_t t_ns) {
    if (!r.error.empty()) return;
    if (!r.aenc && (t_ns < kQuietOpenNs || !open_audio(r, kQuietRate))) return;
    const int64_t missing = frames_at(r, t_ns) - sound_frames(r);
    if (missing <= 0) return;
    add_silence(r, missing);
    r.padded += missing;
}

void do_sound(recorder& r, const sound_job& job) {
    if (!r.aenc) {
        // The sound starts at board time 0: silence until the DAC's first pair.
        if (!open_audio(r, job.rate)) return;
        add_silence(r, frames_at(r, job.first_ns));
    }
    if (!r.error.empty()) return;
    const uint32_t rate = uint32_t(r.aenc->sample_rate);
    if (job.samples.empty()) {
        // A dry spell of the DAC, less what was put in for it already.
        const int64_t n = job.rate == rate ? int64_t(job.silent)
                                           : std::llround(double(job.silent) * rate / job.rate);
        add_silence(r, n - r.padded);
        r.padded = std::max<int64_t>(0, r.padded - n);
        return;
    }
    r.padded = 0;
    const int n = int(job.samples.size() / 2);
    if (r.mkv && job.rate == rate) {
        // The samples as the DAC played them, untouched.
        drain_resampler(r);
        const void* data[1] = {job.samples.data()};
        av_audio_fifo_write(r.afifo, const_cast<void**>(data), n);
    } else {
        // Another rate (resampled to the recording's) or another format.
        if (r.swr_rate != job.rate) {
            drain_resampler(r);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            swr_alloc_set_opts2(&r.swr, &stereo, r.aenc->sample_fmt, int(rate), &stereo,
                                AV_SAMPLE_FMT_S16, int(job.rate), 0, nullptr);
            if (!r.swr || swr_init(r.swr) < 0) {
                fail(r, "cannot resample");
                return;
            }
            r.swr_rate = job.rate;
        }
        const int room = int(swr_get_out_samples(r.swr, n)) + 16;
        uint8_t** out = nullptr;
        av_samples_alloc_array_and_samples(&out, nullptr, 2, room, r.aenc->sample_fmt, 0);
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(job.samples.data())};
        const int got = swr_convert(r.swr, out, room, in, n);
        if (got > 0) av_audio_fifo_write(r.afifo, reinterpret_cast<void**>(out), got);
        av_freep(&out[0]);
        av_freep(&out);
    }
    encode_sound(r, false);
}

void finish(recorder& r) {
    // Sound and pictures end together: the sound goes on as silence to the
    // last picture, and the last picture is shown again where the sound
    // ends later.
    if (r.error.empty() && r.last_vpts >= 0) {
        const int64_t picture_ns = r.last_picture_ns + 1000000000 / r.fps;
        if (!r.aenc) open_audio(r, kQuietRate);
        const int64_t sound_ns =
            r.aenc ? std::llround(double(sound_frames(r)) * 1e9 / r.aenc->sample_rate) : 0;
        // The frame still holds the last picture.
        if (r.error.empty() && sound_ns > picture_ns && av_frame_make_writable(r.vframe) >= 0)
            encode_picture(r, sound_ns - 1000000000 / r.fps);
        const int64_t padded = r.padded;
        pad_sound_to(r, r.last_picture_ns + 1000000000 / r.fps);
        r.padded = padded;
    }
    if (r.aenc) {
        drain_resampler(r);
        encode_sound(r, true);
        encode(r, r.aenc, r.astream, nullptr);
    }
    encode(r, r.venc, r.vstream, nullptr);
    if (!r.header && r.error.empty()) write_header(r);
    if (r.header && r.error.empty()) {
        const int rc = av_write_trailer(r.out);
        if (rc < 0) fail(r, av_error(rc));
    }
    if (r.out && r.out->pb) {
        avio_flush(r.out->pb);
        const int rc = r.out->pb->error;
        if (rc < 0) fail(r, av_error(rc));
        if (avio_closep(&r.out->pb) < 0) fail(r, "close failed");
    }
}

bool open_video(recorder& r, std::string* error);

void run(recorder* r, std::promise<std::string>* opened) {
    pthread_setname_np(pthread_self(), "board-record");
    // The recording yields to the program's threads, which hold board time
    // in real time: this thread, and the encoder's threads started from it,
    // run at a lower priority.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    std::string error;
    if (!open_video(*r, &error)) {
        opened->set_value(error);
        return;
    }
    opened->set_value({});
    for (;;) {
        std::unique_lock lock(r->mu);
        r->work.wait(lock,
                     [&] { return r->closing || !r->pictures.empty() || !r->sounds.empty(); });
        if (!r->sounds.empty()) {
            sound_job job = std::move(r->sounds.front());
            r->sounds.pop_front();
            lock.unlock();
            r->room.notify_all();
            do_sound(*r, job);
        } else if (!r->pictures.empty()) {
            picture_job job = std::move(r->pictures.front());
            r->pictures.pop_front();
            lock.unlock();
            r->room.notify_all();
            do_picture(*r, job);
            lock.lock();
            r->spare.push_back(std::move(job.pixels));
        } else {
            break;  // closing, and nothing left
        }
    }
    finish(*r);
}

void free_recorder(recorder* r) {
    for (AVPacket* p : r->held) av_packet_free(&p);
    avcodec_free_context(&r->venc);
    avcodec_free_context(&r->aenc);
    sws_freeContext(r->sws);
    swr_free(&r->swr);
    if (r->afifo) av_audio_fifo_free(r->afifo);
    av_frame_free(&r->vframe);
    av_packet_free(&r->packet);
    if (r->out) {
        if (r->out->pb) avio_closep(&r->out->pb);
        avformat_free_context(r->out);
    }
    delete r;
}

bool open_video(recorder& r, std::string* error) {
    const AVCodec* codec =
        r.mkv ? avcodec_find_encoder(AV_CODEC_ID_PNG) : avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = std::string("record=") + r.path + ": no " + (r.mkv ? "PNG" : "libx264") +
                 " encoder in this libavcodec";
        return false;
    }
    AVCodecContext* c = r.venc = avcodec_alloc_context3(codec);
    c->width = MIX_OUT_WIDTH;
    c->height = MIX_OUT_HEIGHT;
    c->time_base = kVideoTimeBase;
    c->framerate = {int(r.fps), 1};
    AVDictionary* opts = nullptr;
    if (r.mkv) {
        // PNG rather than FFV1: as lossless, about as fast at level 1, and
        // libavcodec's FFV1 takes a zeroed worst-case packet of some 330 MB
        // for a 1920x1080 picture, most of a recording run's memory. One
        // thread: each encoder thread keeps such buffers of its own.
        c->pix_fmt = AV_PIX_FMT_RGB24;
        c->compression_level = 1;
        c->thread_count = 1;
    } else {
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = int(r.fps) * 2;
        c->colorspace = AVCOL_SPC_SMPTE170M;
        c->color_range = AVCOL_RANGE_MPEG;
        av_dict_set(&opts, "preset", "ultrafast", 0);
        av_dict_set(&opts, "crf", "23", 0);
        c->thread_count = 1;
    }
    if (r.out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        *error = "record=" + r.path + ": video encoder: " + av_error(rc);
        return false;
    }
    r.vstream = avformat_new_stream(r.out, nullptr);
    avcodec_parameters_from_context(r.vstream->codecpar, c);
    r.vstream->time_base = kVideoTimeBase;
    r.vstream->avg_frame_rate = c->framerate;
    if (c->pix_fmt != AV_PIX_FMT_RGB24)
        r.sws = sws_getContext(MIX_OUT_WIDTH, MIX_OUT_HEIGHT, AV_PIX_FMT_RGB24, MIX_OUT_WIDTH,
                               MIX_OUT_HEIGHT, c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    r.vframe = av_frame_alloc();
    r.vframe->format = c->pix_fmt;
    r.vframe->width = c->width;
    r.vframe->height = c->height;
    r.packet = av_packet_alloc();
    if ((c->pix_fmt != AV_PIX_FMT_RGB24 && !r.sws) || av_frame_get_buffer(r.vframe, 0) < 0) {
        *error = "record=" + r.path + ": out of memory";
        return false;
    }
    return true;
}

void queue_sound(recorder& r) {
    if (r.pending.samples.empty() && r.pending.silent == 0) return;
    std::unique_lock lock(r.mu);
    if (r.wait) r.room.wait(lock, [&] { return r.sounds.size() < kSoundsQueued; });
    r.sounds.push_back(std::move(r.pending));
    lock.unlock();
    r.work.notify_one();
    r.pending = sound_job{};
}

void add_sound(recorder& r, uint32_t rate, int64_t first_ns) {
    if (!r.pending.samples.empty() && rate != r.pending.rate) queue_sound(r);
    if (r.pending.samples.empty()) {
        r.pending.rate = rate;
        r.pending.first_ns = first_ns;
        r.pending.samples.reserve(kChunkPairs * 2);
    }
}

}  // namespace

recorder* record_open(const board_face& face, std::string* error) {
    auto* r = new recorder;
    r->face = &face;
    const std::string& path = face.settings.record;
    r->path = path;
    r->mkv = path.ends_with(".mkv");
    r->fps = face.settings.fps;
    r->wait = face.settings.pace == board_pace::fast;
    av_log_set_level(AV_LOG_ERROR);
    int rc = avformat_alloc_output_context2(&r->out, nullptr, nullptr, path.c_str());
    if (rc < 0 || !r->out) {
        *error = "record=" + path + ": " + av_error(rc);
        free_recorder(r);
        return nullptr;
    }
    rc = avio_open(&r->out->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        *error = "cannot write " + path + ": " + av_error(rc);
        free_recorder(r);
        return nullptr;
    }
    // The output before the program starts the mixer: black, from board
    // time 0.
    picture_job first;
    mixer_reset(first.mix);
    r->pictures.push_back(std::move(first));
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    r->worker = std::thread(run, r, &opened);
    *error = result.get();
    if (!error->empty()) {
        r->worker.join();
        free_recorder(r);
        unlink(path.c_str());
        return nullptr;
    }
    return r;
}

void record_picture(recorder& r, const mixer& m, const frame_view& layer2, int64_t t_ns) {
    std::unique_lock lock(r.mu);
    if (r.wait) {
        r.room.wait(lock, [&] { return r.pictures.size() < kPicturesQueued; });
    } else if (r.pictures.size() >= kPicturesQueued) {
        r.left_out++;
        return;
    }
    picture_job job;
    if (!r.spare.empty()) {
        job.pixels = std::move(r.spare.back());
        r.spare.pop_back();
    }
    lock.unlock();
    job.mix = m;
    job.t_ns = t_ns;
    if (layer2.pixels) {
        job.width = layer2.width;
        job.height = layer2.height;
        job.pixels.assign(layer2.pixels, layer2.pixels + layer2.bytes());
    }
    lock.lock();
    r.pictures.push_back(std::move(job));
    lock.unlock();
    r.work.notify_one();
}

void record_sound(recorder& r, const sample_pair* pairs, size_t n, uint32_t rate,
                  int64_t first_ns) {
    add_sound(r, rate, first_ns);
    for (size_t i = 0; i < n; ++i) {
        r.pending.samples.push_back(pairs[i][0]);
        r.pending.samples.push_back(pairs[i][1]);
    }
    if (r.pending.samples.size() >= kChunkPairs * 2) queue_sound(r);
}

void record_silence(recorder& r, uint64_t n, uint32_t rate, int64_t first_ns) {
    queue_sound(r);
    r.pending.rate = rate;
    r.pending.first_ns = first_ns;
    r.pending.silent = n;
    queue_sound(r);
}

bool record_close(recorder* r, std::string* error) {
    if (!r) return true;
    queue_sound(*r);
    {
        std::lock_guard lock(r->mu);
        r->closing = true;
    }
    r->work.notify_one();
    r->worker.join();
    const bool ok = r->error.empty();
    if (!ok) *error = r->error;
    free_recorder(r);
    return ok;
}

}  // namespace sim
