// SPDX-License-Identifier: GPL-2.0-or-later
// sound=1 through SDL's disk driver: what the sound device was given is
// the DAC's stream as the WAV capture holds it.

#include <vector>

#include "live_support.h"
#include "sim/view/sound_chunk.h"

using namespace live_test;

namespace {

// The sample data of a 16-bit WAV, by Python's wave module.
std::string wav_frames(const std::string& path) {
    return run_program({"/usr/bin/python3", "-c",
                        "import sys, wave\nw = wave.open(sys.argv[1])\n"
                        "sys.stdout.buffer.write(w.readframes(w.getnframes()))",
                        path},
                       {})
        .out;
}

// Drops the silent pairs: the device's own silence before the DAC starts,
// after the run, and where a loaded machine let the DAC run dry (the WAV
// keeps such a dry spell as silence of its length, the device as silence
// of its own). The tone played has no silent pair.
std::string sound_only(const std::string& pcm) {
    std::string out;
    for (size_t at = 0; at + 4 <= pcm.size(); at += 4)
        if (pcm.compare(at, 4, std::string(4, '\0')) != 0) out.append(pcm, at, 4);
    return out;
}

// A tone with no silent pairs, so that the device's silence is told from
// the DAC's: two sines, or two sweeps, whose pairs do not repeat.
void make_tone(const std::string& path, const char* seconds, const char* left, const char* right) {
    ASSERT_EQ(
        run_program({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth",
                     seconds, "sine", left, "sine", right, "vol", "0.5", "dcshift", "0.1"},
                    {})
            .status,
        0);
}

// A stretch of silence between the first sound and the last, from byte
// `at` of the stream.
struct gap {
    size_t at = 0, pairs = 0;
};

std::vector<gap> gaps_of(const std::string& pcm, size_t at_least) {
    std::vector<gap> gaps;
    size_t silent = 0;
    bool sounded = false;
    for (size_t at = 0; at + 4 <= pcm.size(); at += 4) {
        if (pcm.compare(at, 4, std::string(4, '\0')) == 0) {
            silent++;
            continue;
        }
        if (sounded && silent >= at_least) gaps.push_back({at - silent * 4, silent});
        silent = 0;
        sounded = true;
    }
    return gaps;
}

size_t silent_pairs_from(const std::string& pcm, size_t at) {
    size_t n = 0;
    while (at + 4 * (n + 1) <= pcm.size() && pcm.compare(at + 4 * n, 4, std::string(4, '\0')) == 0)
        n++;
    return n;
}

// floatjuke playing `tone` in real time with sound=1 for `stop` board
// seconds, SDL's disk driver writing what the device takes to `raw` and
// taking a chunk every `delay_ms`.
proc_result play_on_disk_device(const std::string& out, const std::string& tone,
                                const std::string& stop, const std::string& raw,
                                uint32_t delay_ms) {
    return run_program({FLOATJUKE_PATH, "missing.m2v", tone},
                       {"FLOAT_BOARD=virtual,pace=realtime,quiet=1,view=none,sound=1,snap=0,stop=" +
                            stop + ",out=" + out,
                        "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw,
                        "SDL_DISKAUDIODELAY=" + std::to_string(delay_ms), "DISPLAY"},
                       out, 120);
}

}  // namespace

TEST(LiveSound, TheDeviceGetsAStretchOfTheDacStream) {
    const scratch folder("sound");
    const std::string& out = folder.dir;
    const std::string tone = out + "/tone.wav";
    make_tone(tone, "3", "440", "660");
    const std::string raw = out + "/device.raw";
    // The device a little faster than the DAC, as a sound card's clock may
    // be, so that its buffer never holds more than it should.
    const proc_result r = play_on_disk_device(out, tone, "2.5", raw, sim::SOUND_CHUNK_MS * 9 / 10);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string played = sound_only(read_file(raw));
    const std::string dac = sound_only(wav_frames(out + "/audio.wav"));
    // Most of the run was heard (the device starts a little after the DAC).
    EXPECT_GT(played.size(), dac.size() / 2) << played.size() << " of " << dac.size();
    const size_t at = dac.find(played.substr(0, 4096));
    ASSERT_NE(at, std::string::npos) << "the device's first pairs are not in the DAC stream";
    EXPECT_TRUE(dac.compare(at, played.size(), played) == 0)
        << "the device's stream differs from the DAC's (pairs lost or repeated)";
}

// A short song played over and over: each pass ends in a pause that
// audio.wav holds as silence. The device hears that silence where the WAV
// has it, after the pass's last pair, not before the pairs the DAC took last.
TEST(LiveSound, TheGapsHeardAreThoseOfTheDacAtPassEndsToo) {
    const scratch folder("sound-passes");
    const std::string& out = folder.dir;
    const std::string tone = out + "/tone.wav";
    make_tone(tone, "0.6", "300-3000", "400-4000");
    const std::string raw = out + "/device.raw";
    // A chunk every chunk's length or a little more: the device never runs
    // ahead of the DAC and dry of its own.
    const proc_result r = play_on_disk_device(out, tone, "5", raw, sim::SOUND_CHUNK_MS);
    ASSERT_EQ(r.status, 0) << r.err;
    // The pauses between passes, of about half a second. (A loaded machine
    // may let the DAC run dry for a moment too.)
    const std::string taken = wav_frames(out + "/audio.wav");
    const std::string played = read_file(raw);
    const std::vector<gap> dac = gaps_of(taken, 44100 * 300 / 1000);
    ASSERT_GE(dac.size(), 2u) << "the run did not reach two pass ends";
    // Around each: the DAC's last pairs before it, then silence, then its
    // first pairs after it. The device may have skipped pairs elsewhere,
    // when a loaded machine let too many wait for it, and its silence is
    // as long as its clock makes it: the pairs are found by what they are.
    const size_t pairs = 64 * 4;
    size_t from = 0;
    for (size_t i = 0; i < dac.size(); ++i) {
        SCOPED_TRACE("gap " + std::to_string(i));
        ASSERT_GE(dac[i].at, pairs);
        const size_t last = played.find(taken.substr(dac[i].at - pairs, pairs), from);
        ASSERT_NE(last, std::string::npos) << "the pass's last pairs were not heard";
        from = last + pairs;
        const size_t silent = silent_pairs_from(played, from);
        EXPECT_GE(silent, 44100 * 100 / 1000u) << "no gap heard after the pass's last pairs";
        from += silent * 4;
        // Then the next pass (the run may end first after the last gap; a
        // loaded machine may have had the device skip its first pairs).
        if (i + 1 == dac.size() || from + pairs > played.size()) continue;
        const size_t next = dac[i].at + dac[i].pairs * 4;
        const size_t found = taken.find(played.substr(from, pairs), next);
        EXPECT_TRUE(found != std::string::npos && found < dac[i + 1].at)
            << "the gap heard is not followed by the next pass";
    }
}
