// SPDX-License-Identifier: GPL-2.0-or-later
// sound=1 through SDL's disk driver: what the sound device was given is
// the DAC's stream as the WAV capture holds it.

#include "live_support.h"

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

}  // namespace

TEST(LiveSound, TheDeviceGetsAStretchOfTheDacStream) {
    const scratch folder("sound");
    const std::string& out = folder.dir;
    const std::string tone = out + "/tone.wav";
    // A tone with no silent pairs, so that the device's silence is told
    // from the DAC's.
    ASSERT_EQ(
        run_program({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "3",
                     "sine", "440", "sine", "660", "vol", "0.5", "dcshift", "0.1"},
                    {})
            .status,
        0);
    const std::string raw = out + "/device.raw";
    const proc_result r = run_program(
        {FLOATJUKE_PATH, "missing.m2v", tone},
        {"FLOAT_BOARD=virtual,pace=realtime,quiet=1,view=none,sound=1,snap=0,stop=2.5,out=" + out,
         // The disk driver takes a 10 ms chunk every 9 ms: a little faster
         // than the DAC, as a sound card's clock may be, so that the
         // device's buffer never holds more than it should.
         "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=9", "DISPLAY"},
        out, 120);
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
