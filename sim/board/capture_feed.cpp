// The models' effects, delivered to the captures: DAC output, dry spells,
// frame selects with their checksum and snapshots, codec writes, bus errors.

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "sim/board/board_parts.h"

namespace sim {

std::string hex32(uint32_t v) {
    // "0x", eight digits and the terminator take 11 of the 16 bytes, so no value is cut short.
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

void dac_play(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate) {
    wav_write(static_cast<virtual_board*>(ctx)->audio.wav, pairs, n, rate);
}

void dac_underrun(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent, uint32_t rate) {
    auto* b = static_cast<virtual_board*>(ctx);
    event_underrun(b->events, start_ns, length_ns);
    // The listener hears the gap: the WAV keeps it as silence.
    wav_silence(b->audio.wav, silent, rate);
}

void bus_error(virtual_board& b, int64_t now, bool is_write, uint32_t value,
               const std::string& what) {
    // Relaxed order is enough for a bare count: no other data is published through it.
    b.bus_errors.fetch_add(1, std::memory_order_relaxed);
    const std::string text = std::string(is_write ? "write" : "read") + " " + what;
    event_bus_error(b.events, now, value, text);
    // The event goes in before this test, so a strict run records the error that ends it; abort()
    // then runs no destructors or atexit handlers.
    if (b.settings.strict) {
        fprintf(stderr, "virtual board: bus error: %s (value %s); strict=1 ends the run\n",
                text.c_str(), hex32(value).c_str());
        abort();
    }
}

namespace {

void capture_picture(virtual_board& b, const frame_view& view, int64_t t_ns) {
    video_side& v = b.video;
    // Counted before the snap test, so numbering starts at 1: with snap = 3, pictures 3, 6 and 9
    // are composed. Zero has to be tested first, as it would otherwise be the divisor.
    v.pictures++;
    if (v.frames_file && view.pixels) fwrite(view.pixels, 1, view.bytes(), v.frames_file.get());
    if (b.settings.snap == 0 || v.pictures % b.settings.snap != 0) return;
    mixer_compose(v.mix, view, v.scratch);
    char name[32];
    snprintf(name, sizeof name, "/snap/%06llu.png", static_cast<unsigned long long>(v.pictures));
    png_write(b.settings.out + name, v.scratch);
    ++v.snapshots;
    // The thumbnail is shrunk only when it is wanted; otherwise an empty entry is passed, so
    // contact_add still runs once per snapshot.
    if (contact_wants_next(v.contact))
        contact_add(v.contact, {v.pictures, t_ns, shrink(v.scratch, THUMB_FACTOR), {}});
    else
        contact_add(v.contact, {});
}

}  // namespace

// One scan serves both the checksum and the capture. The checksum covers the frame's own pixels,
// before any mixing, and is 0 when the view has none. Every call logs an event, but only the
// picture effect counts a picture.
void frame_select(virtual_board& b, fr_write_effect effect, int64_t t_ns) {
    video_side& v = b.video;
    const std::span<const uint8_t> memory = memdev_axi_memory(b.memdev);
    const frame_view view = frame_reader_scan(v.fr, memory);
    const uint32_t crc = view.pixels ? uint32_t(crc32_z(0, view.pixels, view.bytes())) : 0;
    event_frame(b.events, t_ns, effect == fr_write_effect::start_frame, frame_reader_active(v.fr),
                crc, mixer_layer_x(v.mix, 2), mixer_layer_y(v.mix, 2));
    if (effect == fr_write_effect::picture) capture_picture(b, view, t_ns);
}

namespace {

// State and rate are read back from the chip, so it must already hold the new register value.
void update_dac(virtual_board& b, int64_t now) {
    audio_side& a = b.audio;
    const bool active = codec_active(a.chip);
    const uint32_t rate = codec_dac_rate(a.chip).hz;
    fifo_set_dac(a.fifo, now, active, rate, a.sink);
    if (active) wav_prepare(a.wav, rate);
}

}  // namespace

void codec_written(virtual_board& b, const codec_write& w, int64_t now) {
    event_codec_write(b.events, now, w.reg, w.value);
    // Checked only when this register is written, so later writes to others don't repeat the
    // warning.
    if (w.reg == CODEC_SAMPLING && !codec_dac_rate(w.value).known)
        event_codec_warning(
            b.events, now, w.reg, w.value,
            "sampling control value not in the rate table; the DAC plays at 48000 Hz");
    update_dac(b, now);
}

}  // namespace sim
