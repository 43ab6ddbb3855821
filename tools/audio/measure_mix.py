#!/usr/bin/env python3
"""Measures a recording of the game's sound output, as SDL's disk audio driver writes it
(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE: raw signed 16-bit little-endian, interleaved).

    measure_mix.py FILE [--rate 44100] [--channels 2] [--window 0.1] [--skip 0]

Prints the peak, the RMS of the whole and the loudest and median windows (dBFS), and a line
per second with that second's RMS and peak, so events can be matched to the moments of a run.
Standard library only."""

import argparse
import math
import struct
import sys


def db(v):
    return 20 * math.log10(v) if v > 0 else float("-inf")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("file")
    ap.add_argument("--rate", type=int, default=44100)
    ap.add_argument("--channels", type=int, default=2)
    ap.add_argument("--window", type=float, default=0.1, help="seconds per RMS window")
    ap.add_argument("--skip", type=float, default=0.0, help="seconds left out at the start")
    args = ap.parse_args()
    raw = open(args.file, "rb").read()
    n = len(raw) // 2
    samples = struct.unpack("<%dh" % n, raw[: n * 2])
    # Mono: the louder channel of each frame.
    ch = args.channels
    frames = [max(abs(samples[i + c]) for c in range(ch)) / 32768.0 for i in range(0, n - ch + 1, ch)]
    frames = frames[int(args.skip * args.rate):]
    if not frames:
        print("no samples")
        return 1
    w = max(1, int(args.window * args.rate))
    windows = []
    for i in range(0, len(frames) - w + 1, w):
        chunk = frames[i:i + w]
        windows.append(math.sqrt(sum(v * v for v in chunk) / w))
    total = math.sqrt(sum(v * v for v in frames) / len(frames))
    ordered = sorted(windows)
    print("%.1f s  peak %.1f dBFS  rms %.1f dBFS  windows of %.2f s: median %.1f, loudest %.1f dBFS" % (
        len(frames) / args.rate, db(max(frames)), db(total), args.window, db(ordered[len(ordered) // 2]),
        db(ordered[-1])))
    for s in range(0, len(frames) // args.rate):
        chunk = frames[s * args.rate:(s + 1) * args.rate]
        print("  %3d s  rms %6.1f  peak %6.1f" % (s, db(math.sqrt(sum(v * v for v in chunk) / len(chunk))),
                                                  db(max(chunk))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
