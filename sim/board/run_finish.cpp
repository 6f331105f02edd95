// SPDX-License-Identifier: GPL-2.0-or-later
// The run's end: the DAC plays up to the end time, every capture is
// finished, summary.json written and the end line printed.

#include <string.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "sim/board/board_parts.h"
#include "sim/board/capture_set.h"
#include "sim/capture/snapshot_files.h"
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
        case run_end::control:
            return "control";
    }
    return "program";
}

// Where board time stands at the end: the DAC plays up to there.
int64_t end_time(virtual_board& b, run_end end) {
    if (end == run_end::stop && b.clock.stop_ns != 0) return b.clock.stop_ns;
    // Stopped at a run-until's point: there, as stop= at that time.
    if (end == run_end::control && until_held_ns(b) != INT64_MIN) return until_held_ns(b);
    return clock_latest(b.clock);
}

// The DAC plays up to the end: a program that ended by itself leaves it to
// play out the FIFO, as on the board; a stopped run ends where board time
// stands. The caller holds the audio side's lock.
void finish_dac(virtual_board& b, run_end end, int64_t t_end) {
    sample_fifo& f = b.audio.fifo;
    fifo_advance(f, t_end, b.effects);
    if (end == run_end::program) fifo_play_out(f, b.effects);
    fifo_send(f, b.effects);  // what the DAC took and has not handed on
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

// The models' part of the summary, read under their sides' locks.
void summarise_audio(virtual_board& b, run_summary& s) {
    const audio_side& a = b.audio;
    s.sample_pairs = a.fifo.played;
    s.underruns = a.fifo.underruns;
    s.pass_gaps = a.fifo.pass_gaps;
    s.pass_gap_ms = double(a.fifo.pass_gap_ns) / 1e6;
    s.dac_lag_max_ms = double(audio_lag_most_ns(a)) / 1e6;
    s.overruns = a.fifo.overruns;
    for (size_t i = 0; i < s.codec_registers.size(); ++i) s.codec_registers[i] = a.chip.regs[i];
    s.dac_rate = codec_dac_rate(a.chip).hz;
}

// The rest, once every capture is closed.
void summarise_run(virtual_board& b, run_summary& s, run_end end, int exit_status, int64_t t_end) {
    s.bus_errors = b.bus_errors.load();
    s.guest_errors = b.guest_errors.load();
    s.board_seconds = double(t_end) / 1e9;
    s.end = end_name(end);
    if (end == run_end::signal) s.signal = signal_name(b.signal_number.load());
    s.exit_status = process_status(b, end, exit_status);
    s.pace = b.settings.pace == board_pace::fast ? "fast" : "realtime";
    s.wav_files = b.audio.wav.names;
    s.snapshots = b.video.snaps.written;
    s.key_snapshots = key_snapshots_in(b.settings.out);
    s.capture_errors = capture_error_list(b.capture_errors);
}

void print_end_line(virtual_board& b, const run_summary& s, int program_status) {
    if (b.settings.quiet) return;
    const std::string why =
        s.end == "program"   ? "the program ended (status " + std::to_string(program_status) + ")"
        : s.end == "stop"    ? "stopped"
        : s.end == "window"  ? "ended from the window"
        : s.end == "control" ? "stopped from the control socket"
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

// Each side's lock is taken only to finish its model and read it; the
// captures are closed and the summary written with no lock held. Threads
// still running meanwhile reach models that nothing records any more: the
// hand-on of each side is closed first.
bool board_finish(virtual_board& b, run_end end, int exit_status) {
    if (b.finishing.exchange(true)) return false;
    // The live view and the control socket read the models under their
    // locks: they stop first.
    view_stop(b.live);
    control_end(b);
    // A beat under way ends; later ones find the run finishing.
    { const std::lock_guard beat_lock(b.beat_mu); }
    const int64_t t_end = end_time(b, end);
    run_summary s;
    {
        const std::lock_guard lock(b.audio_mu);
        finish_dac(b, end, t_end);
        summarise_audio(b, s);
    }
    dac_hand_on(b);
    {
        const std::lock_guard order(b.audio.hand_mu);
        b.audio.hand_closed = true;
    }
    {
        const std::lock_guard lock(b.video_mu);
        s.pictures_shown = b.video.pictures;
    }
    pictures_hand_on(b);
    {
        const std::lock_guard order(b.video.hand_mu);
        b.video.hand_closed = true;
    }
    captures_finish(b, {t_end, s.dac_rate});
    summarise_run(b, s, end, exit_status, t_end);
    if (!summary_write(b.settings.out + "/" + SUMMARY_FILE, s, &b.summary))
        capture_failed(b.capture_errors, SUMMARY_FILE, errno);
    b.exit_status = process_status(b, end, exit_status);
    // Nothing more is recorded: a thread still running waits for the
    // process to end.
    clock_hold_all(b.clock);
    print_end_line(b, s, exit_status & 0xFF);
    return true;
}

}  // namespace sim
