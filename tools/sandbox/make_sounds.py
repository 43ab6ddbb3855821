#!/usr/bin/env python3
"""Synthesizes the sandbox's sounds into assets/Sandbox/Sound: a crash (a noise burst over a low
thump) and a soft looping drone (a slow chord), 16-bit mono WAV at 22050 Hz."""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Sandbox", "Sound")


def write(name, samples):
    os.makedirs(OUT, exist_ok=True)
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def crash():
    rng = random.Random(7)
    n = int(RATE * 0.6)
    out = []
    low = 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += (noise - low) * 0.08  # a darker noise
        thump = math.sin(2 * math.pi * (70 - 40 * t) * t) * math.exp(-t * 9)
        out.append(0.55 * low * math.exp(-t * 6) + 0.6 * thump)
    return out


def drone():
    # Four seconds that loop seamlessly: every partial has a whole number of periods.
    n = RATE * 4
    freqs = [110.0, 164.75, 220.0, 277.0]
    out = []
    for i in range(n):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * f * t) * (0.25 / (k + 1)) for k, f in enumerate(freqs))
        swell = 0.75 + 0.25 * math.sin(2 * math.pi * 0.25 * t)
        out.append(0.5 * s * swell)
    return out


if __name__ == "__main__":
    write("crash.wav", crash())
    write("drone.wav", drone())
