// The run's end: the DAC plays up to the end time, every capture is
// finished, summary.json written and the end line printed.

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
    wav_close(a.wav, codec_dac_rate(a.chip).hz);
}

void finish_video(virtual_board& b) {
    video_side& v = b.video;
    v.frames_file.reset();
    if (!v.contact.kept.empty())
        png_write(b.settings.out + "/contact.png", contact_sheet(v.contact.kept));
}

run_summary summarise(virtual_board& b, run_end end, int exit_status, int64_t t_end) {
    run_summary s;
    s.pictures_shown = b.video.pictures;
    s.sample_pairs = b.audio.fifo.played;
    s.underruns = b.audio.fifo.underruns;
    s.overruns = b.audio.fifo.overruns;
    s.bus_errors = b.bus_errors.load();
    s.guest_errors = b.guest_errors.load();
    s.board_seconds = double(t_end) / 1e9;
    for (size_t i = 0; i < s.codec_registers.size(); ++i)
        s.codec_registers[i] = b.audio.chip.regs[i];
    s.dac_rate = codec_dac_rate(b.audio.chip).hz;
    s.end = end_name(end);
    s.has_exit_status = end == run_end::program;
    s.exit_status = exit_status;
    s.pace = b.settings.pace == board_pace::fast ? "fast" : "realtime";
    s.wav_files = b.audio.wav.names;
    s.snapshots = b.video.snapshots;
    return s;
}

void print_end_line(const virtual_board& b, const run_summary& s) {
    if (b.settings.quiet) return;
    const std::string why = s.end == "program"
                                ? "the program ended (status " + std::to_string(s.exit_status) + ")"
                            : s.end == "stop" ? "stopped"
                                              : "ended by a signal";
    fprintf(stderr,
            "virtual board: %s after %.3f s of board time: %llu pictures, %llu sample pairs, "
            "%llu underruns, %llu overruns, %llu bus errors; captures in %s\n",
            why.c_str(), s.board_seconds, static_cast<unsigned long long>(s.pictures_shown),
            static_cast<unsigned long long>(s.sample_pairs),
            static_cast<unsigned long long>(s.underruns),
            static_cast<unsigned long long>(s.overruns),
            static_cast<unsigned long long>(s.bus_errors), b.settings.out.c_str());
}

}  // namespace

bool board_finish(virtual_board& b, run_end end, int exit_status) {
    if (b.finishing.exchange(true)) return false;
    std::lock_guard video_lock(b.video.mu);
    std::lock_guard audio_lock(b.audio.mu);
    const int64_t t_end = end_time(b, end);
    finish_audio(b, end, t_end);
    finish_video(b);
    trace_close(b.trace);
    events_write(b.events, b.settings.out + "/events.csv");
    const run_summary s = summarise(b, end, exit_status, t_end);
    summary_write(b.settings.out + "/summary.json", s);
    b.finished.store(true, std::memory_order_release);
    print_end_line(b, s);
    return true;
}

}  // namespace sim
