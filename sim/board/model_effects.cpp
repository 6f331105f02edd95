// SPDX-License-Identifier: GPL-2.0-or-later
// The models' effects, delivered to the captures: DAC output and frame
// selects kept for the hand-on (hand_on.h), and the board's events, each
// made once here and walked to every capture that takes it (capture_set.h):
// dry spells, FIFO clears, codec writes and their warnings, the DAC's rate,
// I2C nacks, memory-device refusals, bus and guest errors.

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sim/board/audio_policy.h"
#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"

namespace sim {

std::string hex32(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

namespace {

// The stderr line of the error that ends a strict run, kept by the thread
// that made it until its access is over.
thread_local std::string strict_line;

void strict_stop(virtual_board& b, std::string line) {
    if (!b.settings.strict || (after_access & after_strict_end)) return;
    strict_line = std::move(line);
    after_access |= after_strict_end;
}

// The DAC's output is kept with the audio side, in order, and handed on
// once the access lets the side's lock go (hand_on.h).
void dac_play(void* ctx, const sample_pair* pairs, size_t n, uint32_t rate, int64_t first_ns) {
    audio_side& a = static_cast<virtual_board*>(ctx)->audio;
    a.played.pieces.push_back({dac_piece::kind::play, rate, first_ns, n});
    a.played.pairs.insert(a.played.pairs.end(), pairs, pairs + n);
    after_access |= after_dac;
}

void dac_dry_spell(void* ctx, int64_t start_ns, int64_t length_ns, uint64_t silent, uint32_t rate,
                   bool between_passes) {
    auto* b = static_cast<virtual_board*>(ctx);
    captures_event(
        *b, {.kind = between_passes ? board_event_kind::pass_gap : board_event_kind::underrun,
             .t_ns = start_ns,
             .length_ns = length_ns});
    // The listener hears the gap: the WAV keeps it as silence.
    b->audio.played.pieces.push_back({dac_piece::kind::silence, rate, start_ns, silent});
    after_access |= after_dac;
}

// Asked at the push that ends a dry spell: the pushing thread paused since.
bool feeder_paused_since(void* ctx, int64_t since_ns) {
    auto* b = static_cast<virtual_board*>(ctx);
    return clock_self(b->clock).last_pause_ns >= since_ns;
}

void fifo_cleared(void* ctx, int64_t now) {
    captures_event(*static_cast<virtual_board*>(ctx),
                   {.kind = board_event_kind::fifo_clear, .t_ns = now});
}

std::string hex(unsigned v, int digits) {
    char text[16];
    snprintf(text, sizeof text, "0x%0*X", digits, v);
    return text;
}

// "fifo read 0x00 (left): read of a write-only word"; for the codec
// "codec write register 12: write to a register the codec does not have".
void guest_error_made(void* ctx, const guest_error& e) {
    auto& b = *static_cast<virtual_board*>(ctx);
    b.guest_errors.fetch_add(1, std::memory_order_relaxed);
    const bool codec = e.fault == guest_fault::no_register;
    std::string what = std::string(e.block) + (e.is_write ? " write " : " read ");
    if (codec) {
        what += "register " + std::to_string(e.offset);
    } else {
        what += hex(e.offset, 2);
        if (!e.word.empty()) what += " (" + std::string(e.word) + ")";
    }
    what += ": ";
    what += guest_fault_text(e.fault);
    const std::string reg = codec ? std::to_string(e.offset) : hex(e.offset, 2);
    const std::string value = !e.is_write ? "" : codec ? hex(e.value, 3) : hex32(e.value);
    const int64_t now = clock_now(b.clock, clock_self(b.clock));
    captures_event(b, {.kind = board_event_kind::guest_error,
                       .t_ns = now,
                       .reg = reg,
                       .value = value,
                       .detail = what});
    strict_stop(b, "virtual board: guest error: " + what +
                       (e.is_write ? " (value " + value + ")" : "") + "; strict=1 ends the run");
}

// A select right after go picks the start frame; later ones show a picture.
// What the pictures' captures and the view make of it is handed on after
// the access (hand_on.h).
void frame_selected(void* ctx, bool start_frame, int64_t t_ns) {
    auto& b = *static_cast<virtual_board*>(ctx);
    video_side& v = b.video;
    if (!start_frame) {
        v.pictures++;
        v.picture_ns = t_ns;
    }
    v.selected.push_back({start_frame, t_ns, v.pictures, v.fr, v.mix});
    after_access |= after_pictures;
    // The window's copy is taken now: the program may rewrite the frame as
    // soon as the access is over.
    if (v.shown.kept) [[unlikely]]
        keep_shown_frame(v, frame_reader_scan(v.fr, memdev_axi_memory(b.memdev)));
}

void update_dac(virtual_board& b, int64_t now) {
    audio_side& a = b.audio;
    const bool active = codec_active(a.chip);
    const uint32_t rate = codec_dac_rate(a.chip).hz;
    fifo_set_dac(a.fifo, now, active, rate, b.effects);
    audio_fifo_moved(a);
    // The WAV's file is made at the start rather than at the first pair.
    if (active) {
        a.played.pieces.push_back({dac_piece::kind::start, rate, now, 0});
        after_access |= after_dac;
    }
    captures_event(b, {.kind = board_event_kind::dac_rate, .t_ns = now, .hz = active ? rate : 0});
}

// A codec register written over I2C: logged, and the DAC follows it.
void codec_written(void* ctx, const codec_write& w, int64_t now) {
    auto& b = *static_cast<virtual_board*>(ctx);
    const std::string reg = std::to_string(w.reg), value = hex(w.value, 3);
    captures_event(b, {.kind = board_event_kind::codec_write,
                       .t_ns = now,
                       .reg = reg,
                       .value = value,
                       .codec_reg = w.reg,
                       .codec_value = w.value});
    if (w.reg == CODEC_SAMPLING && !codec_dac_rate(w.value).known)
        captures_event(b, {.kind = board_event_kind::codec_warning,
                           .t_ns = now,
                           .reg = reg,
                           .value = value,
                           .detail = "sampling control value not in the rate table; the DAC "
                                     "plays at 48000 Hz"});
    update_dac(b, now);
}

void i2c_nacked(void* ctx, uint64_t byte, bool address, int64_t now) {
    const std::string what = "byte " + std::to_string(byte) + (address ? " (the address)" : "") +
                             " on the bus not acknowledged";
    captures_event(*static_cast<virtual_board*>(ctx), {.kind = board_event_kind::codec_nack,
                                                       .t_ns = now,
                                                       .detail = what,
                                                       .byte = byte,
                                                       .address = address});
}

void memdev_refused(void* ctx, const char* why) {
    auto& b = *static_cast<virtual_board*>(ctx);
    captures_event(b, {.kind = board_event_kind::memdev_refusal,
                       .t_ns = clock_now(b.clock, clock_self(b.clock)),
                       .detail = why});
}

}  // namespace

model_effects board_effects(virtual_board& b) {
    model_effects fx;
    fx.ctx = &b;
    fx.guest_error = guest_error_made;
    fx.dac_play = dac_play;
    fx.dac_dry_spell = dac_dry_spell;
    fx.feeder_paused_since = feeder_paused_since;
    fx.fifo_cleared = fifo_cleared;
    fx.frame_selected = frame_selected;
    fx.codec_written = codec_written;
    fx.i2c_nacked = i2c_nacked;
    fx.memdev_refused = memdev_refused;
    return fx;
}

void bus_error(virtual_board& b, int64_t now, bool is_write, uint32_t value,
               const std::string& what) {
    b.bus_errors.fetch_add(1, std::memory_order_relaxed);
    const std::string text = std::string(is_write ? "write" : "read") + " " + what;
    const std::string v = hex32(value);
    captures_event(b,
                   {.kind = board_event_kind::bus_error, .t_ns = now, .value = v, .detail = text});
    strict_stop(b,
                "virtual board: bus error: " + text + " (value " + v + "); strict=1 ends the run");
}

// exit() finishes the captures (the program's exit hook) with status 1.
void strict_end(virtual_board& b) {
    (void)b;
    after_access &= uint8_t(~after_strict_end);
    fprintf(stderr, "%s\n", strict_line.c_str());
    exit(1);
}

}  // namespace sim
