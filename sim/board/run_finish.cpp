// SPDX-License-Identifier: GPL-2.0-or-later
// The run's end: the DAC plays up to the end time, every capture is
// finished, summary.json written and the end line printed.

#include <string.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/capture/summary.h"

namespace sim {

namespace {

std::string end_name(run_end end) {
    switch (end) {
        case run_end::program:
            return "program";
        case run_end::stop:
            return "stop";
        case run_end::signal:
            return "signal";
        case run_end::window:
            return "window";
    }
    return "program";
}

// Where board time stands at the end: the DAC plays up to there.
int64_t end_time(virtual_board& b, run_end end) {
    if (end == run_end::stop && b.clock.stop_ns != 0) return b.clock.stop_ns;
    return clock_latest(b.clock);
}

void finish_audio(virtual_board& b, run_end end, int64_t t_end) {
    audio_side& a = b.audio;
    fifo_advance(a.fifo, t_end, b.effects);
    // A program that ended by itself leaves the DAC to play out the FIFO, as
    // on the board; a stopped run ends where board time stands.
    if (end == run_end::program) fifo_play_out(a.fifo, b.effects);
    fifo_send(a.fifo, b.effects);  // what the DAC took and has not handed on
    wav_close(a.wav, codec_dac_rate(a.chip).hz);
}

void finish_video(virtual_board& b) {
    video_side& v = b.video;
    if (!file_close_checked(v.frames_file)) capture_failed(b.capture_errors, FRAMES_FILE, errno);
    snapshot_finish(v.snaps);
    if (!v.contact.kept.empty() &&
        !contact_sheet_write(b.settings.out + "/" + CONTACT_FILE, v.contact.kept))
        capture_failed(b.capture_errors, CONTACT_FILE, errno);
}

std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

// The status the process ends with, as the shell sees it.
int process_status(virtual_board& b, run_end end, int exit_status) {
    int status = 0;
    if (end == run_end::program) status = exit_status & 0xFF;
    if (end == run_end::signal) status = 128 + b.signal_number.load();
    if (status == 0 && capture_any_failed(b.capture_errors)) status = CAPTURE_ERROR_STATUS;
    return status;
}

run_summary summarise(virtual_board& b, run_end end, int exit_status, int64_t t_end) {
    run_summary s;
    s.pictures_shown = b.video.pictures;
    s.sample_pairs = b.audio.fifo.played;
    s.underruns = b.audio.fifo.underruns;
    s.pass_gaps = b.audio.fifo.pass_gaps;
    s.pass_gap_ms = double(b.audio.fifo.pass_gap_ns) / 1e6;
    s.dac_lag_max_ms = double(audio_lag_most_ns(b.audio)) / 1e6;
    s.overruns = b.audio.fifo.overruns;
    s.bus_errors = b.bus_errors.load();
    s.guest_errors = b.guest_errors.load();
    s.board_seconds = double(t_end) / 1e9;
    for (size_t i = 0; i < s.codec_registers.size(); ++i)
        s.codec_registers[i] = b.audio.chip.regs[i];
    s.dac_rate = codec_dac_rate(b.audio.chip).hz;
    s.end = end_name(end);
    if (end == run_end::signal) s.signal = signal_name(b.signal_number.load());
    s.exit_status = process_status(b, end, exit_status);
    s.pace = b.settings.pace == board_pace::fast ? "fast" : "realtime";
    s.wav_files = b.audio.wav.names;
    s.snapshots = b.video.snaps.written;
    s.capture_errors = capture_error_list(b.capture_errors);
    return s;
}

void print_end_line(virtual_board& b, const run_summary& s, int program_status) {
    if (b.settings.quiet) return;
    const std::string why =
        s.end == "program"  ? "the program ended (status " + std::to_string(program_status) + ")"
        : s.end == "stop"   ? "stopped"
        : s.end == "window" ? "ended from the window"
                            : "ended by " + s.signal;
    const size_t failed = capture_error_list(b.capture_errors).size();
    const std::string incomplete =
        failed == 0 ? "" : " (" + std::to_string(failed) + " could not be written)";
    fprintf(
        stderr,
        "virtual board: %s after %.3f s of board time: %llu pictures, %llu sample pairs, "
        "%llu underruns, %llu pass gaps (%.3f s), %llu overruns, %llu bus errors; captures in "
        "%s%s\n",
        why.c_str(), s.board_seconds, static_cast<unsigned long long>(s.pictures_shown),
        static_cast<unsigned long long>(s.sample_pairs),
        static_cast<unsigned long long>(s.underruns), static_cast<unsigned long long>(s.pass_gaps),
        s.pass_gap_ms / 1e3, static_cast<unsigned long long>(s.overruns),
        static_cast<unsigned long long>(s.bus_errors), b.settings.out.c_str(), incomplete.c_str());
}

}  // namespace

bool board_finish(virtual_board& b, run_end end, int exit_status) {
    if (b.finishing.exchange(true)) return false;
    // The live view reads the models under their locks: it stops first.
    view_stop(b.live);
    std::lock_guard beat_lock(b.beat_mu);
    std::lock_guard video_lock(b.video.mu);
    std::lock_guard audio_lock(b.audio.mu);
    const int64_t t_end = end_time(b, end);
    finish_audio(b, end, t_end);
    finish_video(b);
    view_finish(b.live);
    trace_close(b.trace);
    events_close(b.events);
    timeline_close(b.timeline);
    const run_summary s = summarise(b, end, exit_status, t_end);
    if (!summary_write(b.settings.out + "/" + SUMMARY_FILE, s, &b.summary))
        capture_failed(b.capture_errors, SUMMARY_FILE, errno);
    b.exit_status = process_status(b, end, exit_status);
    b.finished.store(true, std::memory_order_release);
    print_end_line(b, s, exit_status & 0xFF);
    return true;
}

}  // namespace sim
