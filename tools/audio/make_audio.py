#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops as mono 16-bit WAV files.

Standard library only and fully deterministic (fixed noise seeds, no clock), so running it
twice gives byte-identical files. Usage:
    make_audio.py [--out ASSETS_DIR] [--check]
--check only measures the files already written (peak, RMS, loop seam) and fails on clipping.
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
SOUND_DIR = "Assets/Zandor/Resources/Sound"
MUSIC_DIR = "Assets/Zandor/Resources/Music"
# The mix, as heard at full channel volumes: the music plays at 0.2 (about -14 dB), so the loops
# are mastered loud (RMS near -10 dBFS) and sit near -24 dBFS RMS in the game; the run's events
# peak a little above that, the engine hums under the music, and clicks are short and quiet.
PEAK_EVENT = 0.5      # about -6 dBFS: flips, landings, stars, coins, rewards
PEAK_CLICK = 0.2      # about -14 dBFS: buttons and ticks
PEAK_ENGINE = 0.22    # about -13 dBFS peak, RMS near -22 dBFS at full speed
PEAK_MUSIC = 0.89     # about -1 dBFS after the soft limiter
RMS_MUSIC = -10.5     # dBFS the music loops are limited to
ENGINE_LAYERS = 4     # EngineLoop0..3: the engine at rising speeds, cross-faded by the game


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


# --- oscillators and envelopes -------------------------------------------------------------

def osc(kind, phase, freq=0.0):
    """One sample of a waveform at `phase` (cycles); partials above Nyquist are left out so
    high bells do not alias."""
    p = phase - math.floor(phase)
    if kind == "sine":
        return math.sin(2 * math.pi * p)
    if kind == "tri":
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    if kind == "square":  # softened: sine plus a little third harmonic, no hard edges
        return 0.8 * math.sin(2 * math.pi * p) + 0.25 * math.sin(6 * math.pi * p)
    if kind == "bell":
        v = math.sin(2 * math.pi * p)
        for ratio, gain in ((2.76, 0.35), (5.4, 0.15)):
            if freq * ratio < 0.45 * RATE:
                v += gain * math.sin(2 * math.pi * ratio * phase)
        return v
    raise ValueError(kind)


def adsr(t, dur, a=0.005, d=0.08, s=0.6, r=0.05):
    """Envelope at `t` seconds of a note held `dur` seconds, released over `r` after it."""
    if t < 0:
        return 0.0
    if t < a:
        return t / a
    if t < a + d:
        return 1.0 - (1.0 - s) * (t - a) / d
    if t < dur:
        return s
    if t < dur + r:
        return s * (1.0 - (t - dur) / r)
    return 0.0


class Track:
    """A float buffer; with `loop` set, everything written past the end wraps to the start,
    so note tails and reverb cross the seam and the loop plays without a click."""

    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n
        self.loop = loop

    def add(self, i, v):
        if self.loop:
            self.buf[i % self.n] += v
        elif 0 <= i < self.n:
            self.buf[i] += v

    def tone(self, start, dur, freq, kind="sine", vol=0.3, env=None, glide=None, vibrato=0.0):
        """A note from `start` s lasting `dur` s (plus release); `glide` = end frequency."""
        env = env or {}
        r = env.get("r", 0.05)
        total = dur + r
        n = int(total * RATE)
        s0 = int(start * RATE)
        phase = 0.0
        for k in range(n):
            t = k / RATE
            f = freq if glide is None else freq + (glide - freq) * min(1.0, t / dur)
            if vibrato:
                f *= 1.0 + vibrato * math.sin(2 * math.pi * 5.5 * t)
            phase += f / RATE
            self.add(s0 + k, vol * adsr(t, dur, **env) * osc(kind, phase, f))

    def noise(self, start, dur, vol=0.2, seed=1, decay=30.0, lowpass=0.5, attack=0.001):
        """A burst of filtered noise: hats (small lowpass), whooshes and crashes."""
        rng = random.Random(seed)
        n = int(dur * RATE)
        s0 = int(start * RATE)
        y = 0.0
        for k in range(n):
            t = k / RATE
            x = rng.uniform(-1.0, 1.0)
            y += lowpass * (x - y)
            e = min(1.0, t / attack) * math.exp(-decay * t) * (1.0 - k / n)
            self.add(s0 + k, vol * e * y)

    def kick(self, start, vol=0.5):
        n = int(0.18 * RATE)
        s0 = int(start * RATE)
        phase = 0.0
        for k in range(n):
            t = k / RATE
            phase += (45 + 110 * math.exp(-t * 30)) / RATE
            e = min(1.0, t / 0.002) * math.exp(-t * 18)
            self.add(s0 + k, vol * e * math.sin(2 * math.pi * phase))

    def echo(self, delay, gain, times=3):
        """A few feedback echoes: a touch of space for bells and fanfares."""
        d = int(delay * RATE)
        src = list(self.buf)
        for rep in range(1, times + 1):
            g = gain ** rep
            for i, v in enumerate(src):
                if v:
                    self.add(i + d * rep, v * g)

    def finish(self, peak):
        """Scales to `peak`; one-shots get a 3 ms fade at both ends so they never start or
        stop on a non-zero sample."""
        m = max(abs(v) for v in self.buf) or 1.0
        g = peak / m
        out = [v * g for v in self.buf]
        if not self.loop:
            f = int(0.003 * RATE)
            for k in range(f):
                out[k] *= k / f
                out[-1 - k] *= k / f
        return out


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


# --- sound effects ---------------------------------------------------------------------------

def snd_button():
    t = Track(0.09)
    t.tone(0.0, 0.03, 1400, "sine", 0.6, {"a": 0.001, "d": 0.02, "s": 0.3, "r": 0.04}, glide=900)
    t.noise(0.0, 0.02, 0.15, seed=10, decay=200, lowpass=0.6)
    return t


def snd_star_prop():  # a quick rising sparkle
    t = Track(0.6)
    for i, n in enumerate([76, 79, 83, 88]):
        t.tone(i * 0.05, 0.06, midi_hz(n), "bell", 0.25, {"a": 0.002, "d": 0.05, "s": 0.4, "r": 0.2})
    t.echo(0.09, 0.35, 2)
    return t


def snd_start_run():  # whoosh with a rising "go" tone
    t = Track(0.9)
    t.noise(0.0, 0.6, 0.5, seed=20, decay=4, lowpass=0.12, attack=0.25)
    t.tone(0.05, 0.45, 300, "square", 0.35, {"a": 0.05, "d": 0.1, "s": 0.8, "r": 0.25}, glide=900)
    t.tone(0.5, 0.15, midi_hz(84), "bell", 0.3, {"a": 0.002, "d": 0.1, "s": 0.4, "r": 0.2})
    return t


def snd_countdown_tick():  # a wood-block tick, at most once a second
    t = Track(0.16)
    t.tone(0.0, 0.02, 1800, "sine", 0.5, {"a": 0.001, "d": 0.02, "s": 0.2, "r": 0.08}, glide=1500)
    t.tone(0.0, 0.02, 900, "tri", 0.35, {"a": 0.001, "d": 0.02, "s": 0.2, "r": 0.1})
    t.noise(0.0, 0.015, 0.2, seed=30, decay=300, lowpass=0.7)
    return t


def snd_mode_open():  # an airy upward swoosh
    t = Track(0.7)
    t.noise(0.0, 0.5, 0.4, seed=40, decay=5, lowpass=0.2, attack=0.15)
    for i, n in enumerate([67, 71, 74, 79]):
        t.tone(0.1 + i * 0.06, 0.08, midi_hz(n), "tri", 0.2, {"a": 0.003, "d": 0.05, "s": 0.5, "r": 0.15})
    return t


def snd_draw():  # a wheel slowing down, then a ding
    t = Track(1.5)
    time, gap = 0.0, 0.045
    for i in range(14):
        t.tone(time, 0.01, 2000 - i * 40, "sine", 0.3, {"a": 0.001, "d": 0.01, "s": 0.2, "r": 0.03})
        time += gap
        gap *= 1.13
    t.tone(time + 0.05, 0.2, midi_hz(88), "bell", 0.4, {"a": 0.002, "d": 0.1, "s": 0.4, "r": 0.4})
    return t


def fanfare(notes, step, tail, kind="square", vol=0.28, chord=None):
    """A short brass-like run ending on a held chord."""
    dur = len(notes) * step + tail + 0.5
    t = Track(dur)
    for i, n in enumerate(notes):
        t.tone(i * step, step * 0.9, midi_hz(n), kind, vol, {"a": 0.01, "d": 0.05, "s": 0.7, "r": 0.05})
    end = len(notes) * step
    for n in chord or [notes[-1]]:
        t.tone(end, tail, midi_hz(n), kind, vol * 0.8, {"a": 0.02, "d": 0.2, "s": 0.6, "r": 0.35}, vibrato=0.004)
    return t


def snd_award():
    t = fanfare([67, 72, 76], 0.1, 0.5, chord=[72, 76, 79])
    t.echo(0.12, 0.25, 2)
    return t


def snd_level_passed():
    t = fanfare([60, 64, 67, 72, 67, 72], 0.09, 0.7, chord=[72, 76, 79, 84])
    t.noise(0.54, 0.5, 0.12, seed=60, decay=6, lowpass=0.8)
    return t


def snd_task_done():  # a two-note chime
    t = Track(1.0)
    t.tone(0.0, 0.12, midi_hz(79), "bell", 0.35, {"a": 0.002, "d": 0.1, "s": 0.4, "r": 0.4})
    t.tone(0.14, 0.2, midi_hz(84), "bell", 0.35, {"a": 0.002, "d": 0.1, "s": 0.4, "r": 0.5})
    return t


def snd_all_stars():  # the biggest reward: sparkle run plus chord
    t = fanfare([72, 76, 79, 84, 88], 0.07, 0.8, kind="bell", vol=0.22, chord=[84, 88, 91])
    for i in range(10):
        t.tone(0.4 + i * 0.06, 0.03, midi_hz(96 + (i * 5) % 12), "sine", 0.08,
               {"a": 0.001, "d": 0.02, "s": 0.3, "r": 0.1})
    t.echo(0.1, 0.3, 3)
    return t


def snd_star_one():  # one star into the gift bar
    t = Track(0.5)
    t.tone(0.0, 0.05, midi_hz(84), "bell", 0.35, {"a": 0.002, "d": 0.05, "s": 0.4, "r": 0.3})
    t.tone(0.05, 0.05, midi_hz(91), "bell", 0.25, {"a": 0.002, "d": 0.05, "s": 0.4, "r": 0.3})
    return t


# --- the run ----------------------------------------------------------------------------------

def engine_layer(k):
    """One second of the engine at speed step k (0 idle .. ENGINE_LAYERS - 1 flat out): a
    firing tone with its harmonics and a little exhaust noise. Whole cycles in the second keep
    the loop seamless; the game cross-fades neighbouring steps, so the pitch follows the speed."""
    t = Track(1.0, loop=True)
    base = (38, 56, 80, 112)[k]
    for h, g in ((1, 0.5), (2, 0.28), (3, 0.16), (4, 0.08), (6, 0.04)):
        f = base * h
        n = t.n
        for i in range(n):
            x = i / RATE
            # A slow wobble of whole cycles per second, so the hum is alive but still loops.
            wob = 1.0 + 0.15 * math.sin(2 * math.pi * (3 + k) * x)
            t.buf[i] += g * wob * osc("tri" if h == 1 else "sine", f * x, f)
    # Exhaust noise, one second and a bit; the bit is faded into the start, so it loops too.
    rng = random.Random(70 + k)
    f = int(0.05 * RATE)
    y = 0.0
    noise = []
    for i in range(t.n + f):
        y += 0.08 * (rng.uniform(-1, 1) - y)
        noise.append(y)
    for i in range(f):
        a = i / f
        noise[i] = noise[i] * a + noise[t.n + i] * (1 - a)
    for i in range(t.n):
        t.buf[i] += 0.9 * noise[i] * (0.6 + 0.4 * k / (ENGINE_LAYERS - 1))
    return t


def snd_flip():  # one whole turn in the air: a quick whoosh
    t = Track(0.3)
    t.noise(0.0, 0.25, 0.6, seed=80, decay=9, lowpass=0.25, attack=0.08)
    t.tone(0.02, 0.18, 500, "sine", 0.2, {"a": 0.04, "d": 0.05, "s": 0.6, "r": 0.06}, glide=900)
    return t


def snd_landing():  # wheels on the ground: a soft thud
    t = Track(0.3)
    t.kick(0.0, 0.9)
    t.noise(0.0, 0.12, 0.3, seed=81, decay=35, lowpass=0.15)
    return t


def snd_banked():  # flips banked on landing: a bright two-note lift
    t = Track(0.7)
    t.tone(0.0, 0.08, midi_hz(79), "bell", 0.35, {"a": 0.002, "d": 0.06, "s": 0.5, "r": 0.25})
    t.tone(0.08, 0.14, midi_hz(86), "bell", 0.35, {"a": 0.002, "d": 0.08, "s": 0.5, "r": 0.35})
    t.noise(0.0, 0.2, 0.08, seed=82, decay=14, lowpass=0.8)
    t.echo(0.1, 0.3, 2)
    return t


def snd_coin():  # gold into the purse: the classic two-step ping
    t = Track(0.45)
    t.tone(0.0, 0.05, midi_hz(88), "square", 0.3, {"a": 0.001, "d": 0.03, "s": 0.5, "r": 0.05})
    t.tone(0.06, 0.16, midi_hz(95), "square", 0.3, {"a": 0.001, "d": 0.05, "s": 0.5, "r": 0.2})
    return t


def snd_crash():  # the car is lost: crunch and a falling tone
    t = Track(0.9)
    t.noise(0.0, 0.7, 0.7, seed=83, decay=6, lowpass=0.35)
    t.kick(0.0, 0.8)
    t.tone(0.0, 0.5, 240, "square", 0.25, {"a": 0.005, "d": 0.1, "s": 0.6, "r": 0.2}, glide=70)
    return t


def snd_locked():  # a locked level pressed: a dull double knock
    t = Track(0.3)
    for start in (0.0, 0.11):
        t.tone(start, 0.03, 220, "tri", 0.6, {"a": 0.001, "d": 0.03, "s": 0.2, "r": 0.06}, glide=160)
        t.noise(start, 0.03, 0.3, seed=84, decay=120, lowpass=0.3)
    return t


# The run's sounds: their level and the name the game plays them by.
RUN_SOUNDS = {
    "RunFlip": snd_flip,
    "RunLand": snd_landing,
    "RunBanked": snd_banked,
    "RunCoin": snd_coin,
    "RunCrash": snd_crash,
}

CLICKS = ("a10Button", "a12WJDJSLEAV10S", "LevelLocked")

SOUNDS = {
    "a10Button": snd_button,
    "TZGQCX": snd_star_prop,
    "a3KCTLHKQGQ": snd_start_run,
    "a12WJDJSLEAV10S": snd_countdown_tick,
    "a13MSDH": snd_mode_open,
    "a1SJCQWT": snd_draw,
    "a5HDDJ": snd_award,
    "a6CGCG": snd_level_passed,
    "a7WCRW": snd_task_done,
    "a8ZSXYTHC": snd_all_stars,
    "a9JXOne": snd_star_one,
    **RUN_SOUNDS,
    "LevelLocked": snd_locked,
}


# --- music loops -----------------------------------------------------------------------------

def song(bpm, chords, melody, bass_kind="tri", lead="square", drums="light", seed=1, bars_per_chord=1):
    """A loop of len(chords) × bars_per_chord 4/4 bars. `chords`: root MIDI notes with a
    quality ('' major, 'm' minor); `melody`: (beat, length in beats, MIDI note) over the loop."""
    beat = 60.0 / bpm
    bars = len(chords) * bars_per_chord
    t = Track(bars * 4 * beat, loop=True)
    for ci, (root, q) in enumerate(chords):
        third = 3 if q == "m" else 4
        start = ci * bars_per_chord * 4 * beat
        length = bars_per_chord * 4 * beat
        # bass on every beat, octave jump on the off-beats
        for b in range(bars_per_chord * 4):
            n = root - 24 + (12 if b % 2 else 0)
            t.tone(start + b * beat, beat * 0.7, midi_hz(n), bass_kind, 0.30,
                   {"a": 0.005, "d": 0.1, "s": 0.6, "r": 0.06})
        # soft pad chord
        for n in (root, root + third, root + 7):
            t.tone(start, length - 0.05, midi_hz(n - 12), "sine", 0.07,
                   {"a": 0.15, "d": 0.3, "s": 0.8, "r": 0.3})
    for b, ln, n in melody:
        t.tone(b * beat, ln * beat * 0.85, midi_hz(n), lead, 0.16,
               {"a": 0.01, "d": 0.08, "s": 0.6, "r": 0.08}, vibrato=0.003)
    rng = random.Random(seed)
    for b in range(bars * 4):
        if drums in ("light", "drive"):
            t.noise(b * beat + beat / 2, 0.05, 0.10, seed=rng.randrange(1 << 30), decay=80, lowpass=0.9)
        if drums == "drive":
            t.noise(b * beat, 0.04, 0.07, seed=rng.randrange(1 << 30), decay=90, lowpass=0.9)
            if b % 2 == 1:
                t.noise(b * beat, 0.15, 0.22, seed=rng.randrange(1 << 30), decay=25, lowpass=0.4)
        if b % 2 == 0 or drums == "drive":
            t.kick(b * beat, 0.45 if drums == "drive" else 0.35)
    return t


def arp_melody(chords, beats_per_chord, pattern, octave=12):
    """A melody walking the notes of each chord in `pattern` (steps of chord tones)."""
    mel = []
    step = beats_per_chord / len(pattern)
    for ci, (root, q) in enumerate(chords):
        tones = [0, 3 if q == "m" else 4, 7, 12, 15 if q == "m" else 16]
        for k, p in enumerate(pattern):
            mel.append((ci * beats_per_chord + k * step, step, root + octave + tones[p]))
    return mel


def music_hall():  # relaxed, friendly: the menu loop
    chords = [(60, ""), (57, "m"), (65, ""), (67, ""), (60, ""), (57, "m"), (62, "m"), (67, "")]
    mel = arp_melody(chords, 4, [0, 2, 1, 2, 3, 2, 1, 2])
    return song(100, chords, mel, lead="tri", drums="light", seed=11)


def music_endless():  # driving, up-beat
    chords = [(57, "m"), (65, ""), (60, ""), (67, "")] * 2
    mel = arp_melody(chords, 4, [0, 1, 2, 3, 2, 1, 2, 4])
    return song(132, chords, mel, lead="square", drums="drive", seed=12)


def music_level():  # bright and bouncy
    chords = [(62, ""), (67, ""), (59, "m"), (69, ""), (62, ""), (67, ""), (64, "m"), (69, "")]
    mel = arp_melody(chords, 4, [0, 2, 3, 2, 1, 2, 0, 2])
    return song(120, chords, mel, lead="tri", drums="light", seed=13)


def music_racing():  # fast and tense
    chords = [(64, "m"), (60, ""), (62, ""), (59, "m")] * 2
    mel = arp_melody(chords, 4, [0, 1, 2, 1, 3, 2, 4, 2])
    return song(150, chords, mel, lead="square", drums="drive", seed=14)


MUSIC = {
    "DaTing": music_hall,
    "WuJin": music_endless,
    "GuanQia": music_level,
    "JingSu": music_racing,
}


# --- measuring -------------------------------------------------------------------------------

def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2, path
        raw = w.readframes(w.getnframes())
        rate = w.getframerate()
    return [v / 32767.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)], rate


def measure(path, loop):
    """Peak, RMS (dBFS), clipped samples and the seam jump (for loops: the step from the last
    sample to the first, relative to the largest step inside the file)."""
    s, rate = read_wav(path)
    peak = max(abs(v) for v in s)
    rms = math.sqrt(sum(v * v for v in s) / len(s))
    clipped = sum(1 for v in s if abs(v) >= 0.999)
    steps = max(abs(s[i + 1] - s[i]) for i in range(len(s) - 1))
    seam = abs(s[0] - s[-1]) if loop else max(abs(s[0]), abs(s[-1]))
    return {"seconds": len(s) / rate, "peak_db": 20 * math.log10(peak), "rms_db": 20 * math.log10(rms),
            "clipped": clipped, "seam": seam, "max_step": steps, "bytes": os.path.getsize(path)}


def check(out):
    ok = True
    total = 0
    engines = ["EngineLoop%d" % k for k in range(ENGINE_LAYERS)]
    for folder, names, loop in ((SOUND_DIR, SOUNDS, False), (SOUND_DIR, engines, True), (MUSIC_DIR, MUSIC, True)):
        for name in names:
            path = os.path.join(out, folder, name + ".wav")
            m = measure(path, loop)
            total += m["bytes"]
            # A seam jump no larger than the file's own largest step is inaudible.
            bad = m["clipped"] > 0 or m["peak_db"] > -0.5 or m["seam"] > max(0.01, m["max_step"])
            ok &= not bad
            print("%-16s %6.2fs peak %6.1f dB rms %6.1f dB seam %.4f maxstep %.4f %7d B %s" % (
                name, m["seconds"], m["peak_db"], m["rms_db"], m["seam"], m["max_step"], m["bytes"],
                "BAD" if bad else "ok"))
    print("total %d bytes" % total)
    return ok


def limited(track, rms_db, peak):
    """The loop through a soft limiter (tanh) driven until its RMS is `rms_db`, then at `peak`:
    memoryless, so a seamless loop stays seamless."""
    m = max(abs(v) for v in track.buf) or 1.0
    x = [v / m for v in track.buf]
    want = 10 ** (rms_db / 20)

    def rms_at(d):
        k = peak / math.tanh(d)
        return math.sqrt(sum((k * math.tanh(d * v)) ** 2 for v in x) / len(x))

    lo, hi = 0.05, 12.0
    for _ in range(30):
        mid = (lo + hi) / 2
        if rms_at(mid) < want:
            lo = mid
        else:
            hi = mid
    k = peak / math.tanh(lo)
    return [k * math.tanh(lo * v) for v in x]


def peak_of(name):
    if name in CLICKS:
        return PEAK_CLICK
    return PEAK_EVENT


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    if not args.check:
        for name, make in SOUNDS.items():
            write_wav(os.path.join(args.out, SOUND_DIR, name + ".wav"), make().finish(peak_of(name)))
        for k in range(ENGINE_LAYERS):
            write_wav(os.path.join(args.out, SOUND_DIR, "EngineLoop%d.wav" % k), engine_layer(k).finish(PEAK_ENGINE))
        for name, make in MUSIC.items():
            write_wav(os.path.join(args.out, MUSIC_DIR, name + ".wav"), limited(make(), RMS_MUSIC, PEAK_MUSIC))
    return 0 if check(args.out) else 1


if __name__ == "__main__":
    sys.exit(main())
