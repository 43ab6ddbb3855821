#!/usr/bin/env python3
"""Draws the program icon the desktop shows for the game: the first car in mid-flip over a
glowing ramp, on a night-sky tile with rounded corners, in the game's neon look.

    packaging/icons/halvex-{16,24,32,48,64,128,256,512}.png

Drawn once at 512 x 512 and reduced by averaging whole pixels, so every size is the same picture.
Pure standard library and deterministic. Usage:
    make_icons.py [--out DIR]
"""

import argparse
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from canvas import Canvas, Circle, Polygon, RoundRect, Sparkle, Stroke, hexc, linear, radial  # noqa: E402
from common import png  # noqa: E402
import make_pictures  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
MASTER = 512

SKY_TOP = hexc("#0A0F2E")
SKY_LOW = hexc("#24104A")
TRACK = hexc("#00E5FF")
FLIP = hexc("#FF4FD8")


def tile(size):
    """The rounded night-sky tile with a few stars."""
    c = Canvas(size, size)
    inset = size * 0.03
    body = RoundRect(inset, inset, size - inset, size - inset, size * 0.2)
    c.fill(body, linear(0, inset, SKY_TOP, 0, size - inset, SKY_LOW))
    c.fill(body, radial(size * 0.5, size * 0.95, size * 0.7,
                        [(0.0, hexc("#3A1A7A", 0.55)), (1.0, hexc("#3A1A7A", 0.0))]))
    for x, y, r in ((0.22, 0.18, 0.020), (0.80, 0.14, 0.016), (0.66, 0.30, 0.010), (0.14, 0.42, 0.012)):
        c.fill(Sparkle(size * x, size * y, size * r * 2.2), hexc("#FFFFFF", 0.8))
    return c, body


def ramp(c, size):
    """The track: a curve rising to the right, its lip where the car took off."""
    pts = []
    for k in range(25):
        t = k / 24
        x = size * (0.04 + 0.62 * t)
        y = size * (0.86 - 0.22 * t * t)
        pts.append((x, y))
    line = Stroke(pts, size * 0.035)
    c.glow(line, TRACK, size * 0.05, 1.1)
    c.fill(line, hexc("#B8F8FF"))


def flip_arrow(c, size):
    """A circular arrow around the car: the flip the player banks."""
    cx, cy, r = size * 0.54, size * 0.47, size * 0.34
    start, end = math.radians(200), math.radians(-60)
    pts = [(cx + r * math.cos(start + (end - start) * k / 40), cy - r * math.sin(start + (end - start) * k / 40))
           for k in range(41)]
    arc = Stroke(pts, size * 0.028)
    c.glow(arc, FLIP, size * 0.04, 1.0)
    c.fill(arc, hexc("#FFD0F4"))
    # The head points along the arc's direction at its end (clockwise on screen).
    hx, hy = pts[-1]
    dx, dy = hx - pts[-3][0], hy - pts[-3][1]
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    s = size * 0.075
    head = Polygon([(hx + dx * s, hy + dy * s), (hx - dy * s * 0.7, hy + dx * s * 0.7),
                    (hx + dy * s * 0.7, hy - dx * s * 0.7)])
    c.glow(head, FLIP, size * 0.03, 1.0)
    c.fill(head, hexc("#FFD0F4"))


def rotated_over(dst, src, angle, cx, cy):
    """Lays `src` over `dst`, turned by `angle` radians (counter-clockwise on screen) about its
    centre, which lands at (cx, cy); bilinear samples of the premultiplied pixels."""
    ca, sa = math.cos(angle), math.sin(angle)
    scx, scy = src.w / 2, src.h / 2
    reach = math.hypot(src.w, src.h) / 2
    for py in range(max(0, int(cy - reach)), min(dst.h, int(cy + reach) + 1)):
        for px in range(max(0, int(cx - reach)), min(dst.w, int(cx + reach) + 1)):
            dx, dy = px + 0.5 - cx, py + 0.5 - cy
            sx = ca * dx - sa * dy + scx - 0.5
            sy = sa * dx + ca * dy + scy - 0.5
            x0, y0 = int(math.floor(sx)), int(math.floor(sy))
            if x0 < -1 or y0 < -1 or x0 >= src.w or y0 >= src.h:
                continue
            fx, fy = sx - x0, sy - y0
            acc = [0.0, 0.0, 0.0, 0.0]
            for ox, oy, w in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)), (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
                x, y = x0 + ox, y0 + oy
                if 0 <= x < src.w and 0 <= y < src.h and w > 0:
                    p = src.px[y * src.w + x]
                    for k in range(4):
                        acc[k] += p[k] * w
            if acc[3] <= 0:
                continue
            d = dst.px[py * dst.w + px]
            q = 1 - min(1.0, acc[3])
            for k in range(4):
                d[k] = acc[k] + d[k] * q


def clip(c, shape):
    """Clears everything outside `shape` (the tile's rounded corners)."""
    for py in range(c.h):
        inside = c.coverage(shape, py)
        for px in range(c.w):
            k = inside.get(px, 0.0)
            if k < 1.0:
                d = c.px[py * c.w + px]
                for i in range(4):
                    d[i] *= k


def icon():
    cars_module = make_pictures._load("make_cars", "tools/content/make_cars.py")
    with open(cars_module.CARS, encoding="utf-8") as fh:
        first = min(json.load(fh)["cars"], key=lambda car: car["number"])
    c, body = tile(MASTER)
    ramp(c, MASTER)
    flip_arrow(c, MASTER)
    car = make_pictures.car_picture(first, cars_module.outline, size=int(MASTER * 0.62))
    # Nose up, leaving the ramp.
    rotated_over(c, car, math.radians(28), MASTER * 0.54, MASTER * 0.47)
    clip(c, body)
    return c


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(make_pictures.ROOT, "packaging", "icons"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    rows = icon().rows()
    for size in SIZES:
        picture = rows if size == MASTER else reduced(rows, MASTER, size)
        path = os.path.join(args.out, "halvex-%d.png" % size)
        written = png.write(path, size, size, picture)
        print("wrote %s (%d x %d, %d bytes)" % (os.path.relpath(path), size, size, written), flush=True)
    return 0


def reduced(rows, size, target):
    """`rows` resampled to target x target by averaging the source pixels each target pixel covers."""
    out = []
    scale = size / target
    for ty in range(target):
        y0, y1 = int(ty * scale), max(int(ty * scale) + 1, int((ty + 1) * scale))
        row = bytearray()
        for tx in range(target):
            x0, x1 = int(tx * scale), max(int(tx * scale) + 1, int((tx + 1) * scale))
            r = g = b = a = cnt = 0
            for y in range(y0, y1):
                line = rows[y]
                for x in range(x0, x1):
                    i = x * 4
                    w = line[i + 3]
                    r += line[i] * w
                    g += line[i + 1] * w
                    b += line[i + 2] * w
                    a += w
                    cnt += 1
            row += b"\x00\x00\x00\x00" if a == 0 else bytes((r // a, g // a, b // a, a // cnt))
        out.append(bytes(row))
    return out


if __name__ == "__main__":
    sys.exit(main())
