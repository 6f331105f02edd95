#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Compares the captures of two virtual-board runs of the same program with
the same inputs: one of the ARM build (under qemu-arm), one of the host build.

The runs must agree on everything the program decides: pictures shown,
sample pairs played, underruns, overruns, the codec's final registers, the
DAC rate, the capture files and why the run ended. Pixels and samples may
differ only by the rounding of the decoders' per-architecture code (libmpeg2's
IDCT and motion compensation, libmad's fixed-point multiply), within the
bounds below. Each ARM picture must also be closer to the host picture of
the same index than to its neighbours, so that a shifted or repeated picture
cannot pass within the bound.

With --exact-audio (a WAV player run: no decoder between file and FIFO)
the samples must be identical.

usage: compare_captures.py [--exact-audio] ARM_OUT HOST_OUT
"""

import json
import os
import sys
import wave

# Differences allowed between the two builds. Measured with the 640x480
# fixtures (MPEG-2 with B-frames, MPEG-1, interlaced, low delay, open GOP,
# two sequences) and 44.1 and 48 kHz MP3s, 3 s of board time each: pixels
# differed by at most 6 levels in at most 0.74% of the colour bytes (x86
# libmpeg2 uses its MMX/SSE2 IDCT, ARM the C one, and the YUV to RGB step
# magnifies IDCT rounding); samples by at most 1 step in at most 0.31% of the
# samples (libmad's fixed-point multiply rounds differently per
# architecture). The inputs of scripts/test-armhf are fixed, so the bounds
# are the measured maxima, with headroom only in the shares.
PIXEL_BOUND = 6           # levels of an 8-bit colour channel
PIXEL_SHARE_BOUND = 1.0   # percent of colour bytes that may differ at all
SAMPLE_BOUND = 1          # steps of a 16-bit sample
SAMPLE_SHARE_BOUND = 0.5  # percent of samples that may differ at all

PICTURE_BYTES = 640 * 480 * 4

SAME_FIELDS = ["pictures_shown", "sample_pairs", "underruns", "overruns", "bus_errors",
               "codec_registers", "dac_rate", "end", "wav_files", "snapshots"]


def fail(msg):
    print(f"FAIL {msg}")
    return 1


def compare_summary(arm, host):
    a = json.load(open(os.path.join(arm, "summary.json")))
    h = json.load(open(os.path.join(host, "summary.json")))
    bad = 0
    for key in SAME_FIELDS:
        if a.get(key) != h.get(key):
            bad += fail(f"summary {key}: ARM {a.get(key)!r}, host {h.get(key)!r}")
    if a.get("bus_errors", 1) != 0:
        bad += fail(f"ARM run had {a.get('bus_errors')} bus errors")
    if not a.get("pictures_shown"):
        bad += fail("no pictures shown")
    if not a.get("sample_pairs"):
        bad += fail("no samples played")
    print(f"summary: {a.get('pictures_shown')} pictures, {a.get('sample_pairs')} sample pairs, "
          f"end {a.get('end')!r}, both builds")
    return bad, a


def picture_stats(a, b):
    """(max difference, sum of absolute differences, count of differing
    colour bytes, fourth bytes that are not 0) of two BGR0 pictures."""
    pad = sum(1 for x in a[3::4] if x) + sum(1 for x in b[3::4] if x)
    if a == b:
        return 0, 0, 0, pad
    worst = total = differing = 0
    for c in range(3):
        for x, y in zip(a[c::4], b[c::4]):
            if x != y:
                d = x - y if x > y else y - x
                differing += 1
                total += d
                if d > worst:
                    worst = d
    return worst, total, differing, pad


def mean_abs(a, b):
    # A sample of the pixels is enough to tell neighbouring pictures apart.
    step = 97
    n = 0
    s = 0
    for i in range(0, len(a), step):
        s += abs(a[i] - b[i])
        n += 1
    return s / n


def compare_pictures(arm, host, pictures):
    pa, ph = os.path.join(arm, "shown.bgr0"), os.path.join(host, "shown.bgr0")
    sa, sh = os.path.getsize(pa), os.path.getsize(ph)
    bad = 0
    if sa != sh or sa != pictures * PICTURE_BYTES:
        return fail(f"shown.bgr0: ARM {sa} bytes, host {sh} bytes, {pictures} pictures shown")
    worst = total = differing = 0
    with open(pa, "rb") as fa, open(ph, "rb") as fh:
        host_pics = [fh.read(PICTURE_BYTES) for _ in range(pictures)]
        for i in range(pictures):
            a = fa.read(PICTURE_BYTES)
            m, s, d, pad = picture_stats(a, host_pics[i])
            worst, total, differing = max(worst, m), total + s, differing + d
            if pad:
                bad += fail(f"picture {i}: {pad} pixels with a fourth byte that is not 0")
            if m > PIXEL_BOUND:
                bad += fail(f"picture {i}: difference up to {m} levels (bound {PIXEL_BOUND})")
            own = mean_abs(a, host_pics[i])
            for j in (i - 1, i + 1):
                if 0 <= j < pictures and host_pics[j] != host_pics[i]:
                    other = mean_abs(a, host_pics[j])
                    if other <= own:
                        bad += fail(f"picture {i} is as close to host picture {j} as to its own")
    colour_bytes = pictures * 640 * 480 * 3
    share = 100.0 * differing / colour_bytes
    if share > PIXEL_SHARE_BOUND:
        bad += fail(f"pictures: {share:.3f}% of colour bytes differ (bound {PIXEL_SHARE_BOUND}%)")
    print(f"pictures: max difference {worst} levels (bound {PIXEL_BOUND}), mean {total / colour_bytes:.4f}, "
          f"{share:.3f}% of colour bytes differ (bound {PIXEL_SHARE_BOUND}%)")
    return bad


def read_wav(path):
    with wave.open(path, "rb") as w:
        params = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        frames = w.readframes(w.getnframes())
    if params[1] != 2:
        raise ValueError(f"{path}: {8 * params[1]}-bit samples")
    n = len(frames) // 2
    samples = [int.from_bytes(frames[2 * i:2 * i + 2], "little", signed=True) for i in range(n)]
    return params, samples


def compare_audio(arm, host, names, exact):
    bad = 0
    bound, share_bound = (0, 0.0) if exact else (SAMPLE_BOUND, SAMPLE_SHARE_BOUND)
    for name in names:
        (pa, sa), (ph, sh) = read_wav(os.path.join(arm, name)), read_wav(os.path.join(host, name))
        if pa != ph:
            bad += fail(f"{name}: ARM (channels, width, rate) {pa}, host {ph}")
            continue
        if len(sa) != len(sh):
            bad += fail(f"{name}: ARM {len(sa)} samples, host {len(sh)}")
            continue
        diffs = [abs(x - y) for x, y in zip(sa, sh)]
        worst = max(diffs) if diffs else 0
        differing = sum(1 for d in diffs if d)
        peak = max((abs(x) for x in sh), default=0)
        if peak == 0:
            bad += fail(f"{name}: silent")
        share = 100.0 * differing / max(len(sa), 1)
        if worst > bound:
            bad += fail(f"{name}: samples differ by up to {worst} (bound {bound})")
        if share > share_bound:
            bad += fail(f"{name}: {share:.3f}% of samples differ (bound {share_bound}%)")
        print(f"{name}: {len(sa) // pa[0]} frames at {pa[2]} Hz, max difference {worst} (bound {bound}), "
              f"{share:.3f}% of samples differ (bound {share_bound}%), peak {peak}")
    return bad


def main():
    args = sys.argv[1:]
    exact = bool(args) and args[0] == "--exact-audio"
    if exact:
        args = args[1:]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    arm, host = args
    bad, summary = compare_summary(arm, host)
    if summary.get("pictures_shown"):
        bad += compare_pictures(arm, host, summary["pictures_shown"])
    names = summary.get("wav_files") or []
    if not names:
        bad += fail("no audio capture")
    bad += compare_audio(arm, host, names, exact)
    print("captures agree" if not bad else f"{bad} differences beyond the bounds")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
