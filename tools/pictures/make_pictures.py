#!/usr/bin/env python3
"""Draws the reward pictures the award pop-up shows, in the game's neon look:

    Texture/icon_jinbi.png            the gold coin (380 x 380)
    Texture/RewardLogo/Award{0..5}.png the title ribbon per award kind: 0 the hall's gift box,
                                      1 a task, 2 a chapter's star gift; 3..5 the same for English
                                      (780 x 170; the pop-up writes the title over the free middle)
    Texture/Car/car{N}.png            every car of tools/content/cars.json, side view (380 x 380)
    Texture/Theme/theme{N}.png        every colour theme of the tuning: the track glowing in the
                                      theme's colour over the game's night sky (560 x 560)
    Texture/Car/car{N}_s.png,         the same at the size of the shop's entries (192 x 192, 128 x
    Texture/Theme/theme{N}_s.png      128): the shop shows every car and theme at once

All under assets/Assets/Zandor/Resources/. Pure standard library and deterministic. Usage:
    make_pictures.py [--out ASSETS_DIR] [--only coin|logo|car|theme] [--sheet FILE]
--sheet also writes every picture into one contact sheet, for a look at them all.
"""

import argparse
import importlib.util
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, ".."))
from canvas import (Canvas, Circle, Ellipse, Polygon, RoundRect, Sparkle, Star, Stroke, hexc,  # noqa: E402
                    linear, mix, radial, scaled, with_alpha)
from common import png  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TEXTURE = "Assets/Zandor/Resources/Texture"


def _load(name, rel):
    """A generator of tools/content as a module: the car outlines and the theme colours have
    their one home there."""
    found = importlib.util.spec_from_file_location(name, os.path.join(ROOT, rel))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


# --- gold coin -------------------------------------------------------------------------------

GOLD_HI = hexc("#FFF4B0")
GOLD = hexc("#FFD54A")
GOLD_MID = hexc("#FFB21E")
GOLD_LOW = hexc("#C26A00")
GOLD_GLOW = hexc("#FFB000")


def coin(size=380):
    c = Canvas(size, size)
    cx = cy = size / 2
    r = size * 0.39
    c.glow(Circle(cx, cy, r), GOLD_GLOW, size * 0.1, 0.8)
    # Body: a warm disc, lit from the top-left.
    c.fill(Circle(cx, cy, r), radial(cx - r * 0.35, cy - r * 0.4, r * 1.5,
                                     [(0.0, GOLD_HI), (0.35, GOLD), (0.8, GOLD_MID), (1.0, GOLD_LOW)]))
    # Raised rim and the recessed field inside it.
    c.fill(Circle(cx, cy, r * 0.8) - Circle(cx, cy, r * 0.74), linear(0, cy - r, GOLD_LOW, 0, cy + r, GOLD_HI))
    c.fill(Circle(cx, cy, r * 0.74), radial(cx - r * 0.2, cy - r * 0.3, r * 1.1,
                                            [(0.0, GOLD), (0.7, GOLD_MID), (1.0, scaled(GOLD_MID, 0.85))]))
    # The emblem: an embossed star with its shadow below-right and light above-left.
    c.fill(Star(cx + r * 0.04, cy + r * 0.06, r * 0.5), with_alpha(GOLD_LOW, 0.85))
    c.fill(Star(cx - r * 0.02, cy - r * 0.02, r * 0.5), with_alpha(GOLD_HI, 0.9))
    c.fill(Star(cx, cy, r * 0.46), linear(cx - r * 0.4, cy - r * 0.4, GOLD_HI, cx + r * 0.4, cy + r * 0.4, GOLD))
    # The neon rim: a bright line on the edge that glows.
    edge = Circle(cx, cy, r) - Circle(cx, cy, r - size * 0.018)
    c.glow(edge, hexc("#FFE680"), size * 0.03, 1.2)
    c.fill(edge, hexc("#FFFBE0"))
    # Shine across the upper left and two glints.
    shine = Circle(cx, cy, r * 0.7) - Circle(cx + r * 0.1, cy + r * 0.14, r * 0.7)
    c.fill(shine, hexc("#FFFFFF", 0.4))
    for gx, gy, gr in ((cx + r * 0.72, cy - r * 0.78, size * 0.07), (cx - r * 0.9, cy + r * 0.62, size * 0.04)):
        c.glow(Sparkle(gx, gy, gr), hexc("#FFE680"), gr * 0.5, 0.8)
        c.fill(Sparkle(gx, gy, gr), hexc("#FFFFFF"))
    return c


# --- title ribbons ---------------------------------------------------------------------------

# Per kind: ribbon face (top, bottom), edge light, its glow, the tails' shade.
RIBBONS = {
    0: dict(top="#E0209F", bottom="#7A0A62", edge="#FF9BF0", glow="#FF2BD6", tail="#8E0C72", tail_dark="#4A0440"),
    1: dict(top="#0C8FC0", bottom="#07386E", edge="#9AF6FF", glow="#00E5FF", tail="#075C8E", tail_dark="#032648"),
    2: dict(top="#7A3AE6", bottom="#2E0E7A", edge="#FFE680", glow="#FFB000", tail="#4A1AA8", tail_dark="#1E0850"),
}
LOGO_W, LOGO_H = 780, 170
# The band the title is written in, kept clear of emblems (pixels from the left).
TITLE_BAND = (150, 630)


def gift_box(c, cx, cy, s):
    """A gold box with a cyan ribbon and bow, about 2s wide."""
    body = RoundRect(cx - s * 0.8, cy - s * 0.25, cx + s * 0.8, cy + s * 0.85, s * 0.08)
    lid = RoundRect(cx - s * 0.95, cy - s * 0.55, cx + s * 0.95, cy - s * 0.18, s * 0.08)
    c.glow(body | lid, GOLD_GLOW, s * 0.25, 0.6)
    c.fill(body, linear(cx - s, 0, GOLD, cx + s, 0, GOLD_MID))
    c.fill(lid, linear(0, cy - s * 0.55, GOLD_HI, 0, cy - s * 0.18, GOLD))
    band = hexc("#00E5FF")
    c.fill(RoundRect(cx - s * 0.16, cy - s * 0.55, cx + s * 0.16, cy + s * 0.85), band)
    c.fill(RoundRect(cx - s * 0.95, cy - s * 0.45, cx + s * 0.95, cy - s * 0.3), scaled(band, 0.8))
    for side in (-1, 1):
        loop = Ellipse(cx + side * s * 0.38, cy - s * 0.78, s * 0.36, s * 0.2)
        c.fill(loop - Ellipse(cx + side * s * 0.38, cy - s * 0.78, s * 0.16, s * 0.07), band)
    c.fill(Circle(cx, cy - s * 0.7, s * 0.15), hexc("#B8FAFF"))
    c.fill(RoundRect(cx - s * 0.7, cy - s * 0.5, cx - s * 0.3, cy - s * 0.44, s * 0.03), hexc("#FFFFFF", 0.55))


def check_mark(c, cx, cy, s):
    """A glowing green tick on a paper slip with a folded corner."""
    paper = Polygon([(cx - s * 0.7, cy - s * 0.85), (cx + s * 0.4, cy - s * 0.85), (cx + s * 0.7, cy - s * 0.55),
                     (cx + s * 0.7, cy + s * 0.85), (cx - s * 0.7, cy + s * 0.85)])
    c.glow(paper, hexc("#00E5FF"), s * 0.25, 0.5)
    c.fill(paper, linear(0, cy - s, hexc("#F4FEFF"), 0, cy + s, hexc("#B6E6F2")))
    c.fill(Polygon([(cx + s * 0.4, cy - s * 0.85), (cx + s * 0.7, cy - s * 0.55), (cx + s * 0.4, cy - s * 0.55)]),
           hexc("#7FB8CC"))
    for k in range(3):
        y = cy - s * 0.45 + k * s * 0.32
        c.fill(RoundRect(cx - s * 0.5, y, cx + s * (0.45 - 0.15 * k), y + s * 0.1, s * 0.05), hexc("#7FB8CC"))
    tick = [(cx - s * 0.55, cy + s * 0.05), (cx - s * 0.12, cy + s * 0.5), (cx + s * 0.8, cy - s * 0.55)]
    c.glow(Stroke(tick, s * 0.3), hexc("#3DFF7A"), s * 0.3, 1.0)
    c.fill(Stroke(tick, s * 0.3), hexc("#3DFF7A"))
    c.fill(Stroke(tick, s * 0.12), hexc("#D8FFE4"))


def star_gift(c, cx, cy, s):
    """A big gold star with two small ones."""
    big = Star(cx, cy + s * 0.05, s * 0.9)
    c.glow(big, GOLD_GLOW, s * 0.3, 0.9)
    c.fill(big, linear(cx - s * 0.6, cy - s * 0.6, GOLD_HI, cx + s * 0.6, cy + s * 0.8, GOLD_MID))
    c.fill(Star(cx, cy + s * 0.05, s * 0.45), with_alpha(GOLD_HI, 0.6))
    for dx, dy, r in ((-0.85, -0.65, 0.28), (0.88, -0.6, 0.22)):
        small = Star(cx + dx * s, cy + dy * s, r * s)
        c.glow(small, GOLD_GLOW, s * 0.12, 0.8)
        c.fill(small, GOLD_HI)


EMBLEMS = {0: gift_box, 1: check_mark, 2: star_gift}


def ribbon(kind, w=LOGO_W, h=LOGO_H):
    look = {k: hexc(v) for k, v in RIBBONS[kind].items()}
    c = Canvas(w, h)
    top, bottom = 30, h - 30          # the main band, centred where the title label is
    tail_top, tail_bottom = 66, h - 4  # the tails behind it, lower
    end = 112                          # how far the band reaches in from each edge
    rng = random.Random(40 + kind)
    for side in (-1, 1):
        def X(x):
            return x if side < 0 else w - x
        # Tail with a swallow notch at the outer end, and the fold joining it to the band.
        tail = Polygon([(X(4), tail_top), (X(end + 20), tail_top), (X(end + 20), tail_bottom), (X(4), tail_bottom),
                        (X(34), (tail_top + tail_bottom) / 2)])
        c.glow(tail, look["glow"], 10, 0.55)
        c.fill(tail, linear(0, tail_top, look["tail"], 0, tail_bottom, look["tail_dark"]))
        c.fill(Stroke([(X(4), tail_top + 3), (X(end), tail_top + 3)], 3), with_alpha(look["edge"], 0.6))
        c.fill(Polygon([(X(end - 6), bottom), (X(end + 20), bottom), (X(end + 20), tail_bottom)]),
               look["tail_dark"])
        for _ in range(3):
            sx, sy = rng.uniform(18, 70), rng.uniform(tail_top + 14, tail_bottom - 14)
            c.fill(Sparkle(X(sx), sy, rng.uniform(5, 8)), with_alpha(look["edge"], 0.8))
    band = RoundRect(end - 20, top, w - end + 20, bottom, 14)
    c.glow(band, look["glow"], 16, 0.9)
    c.fill(band, linear(0, top, look["top"], 0, bottom, look["bottom"]))
    # Gloss on the upper half and a neon edge light with stitches inside it.
    gloss_bottom = top + (bottom - top) * 0.5
    c.fill(RoundRect(end - 8, top + 6, w - end + 8, gloss_bottom, 10),
           linear(0, top + 6, hexc("#FFFFFF", 0.18), 0, gloss_bottom, hexc("#FFFFFF", 0.0)))
    outline = RoundRect(end - 20, top, w - end + 20, bottom, 14) - RoundRect(end - 16, top + 4, w - end + 16,
                                                                             bottom - 4, 10)
    c.glow(outline, look["glow"], 6, 1.0)
    c.fill(outline, look["edge"])
    for y in (top + 12, bottom - 14):
        x = end + 4
        while x < w - end - 6:
            c.fill(RoundRect(x, y, x + 14, y + 3, 1.5), with_alpha(look["edge"], 0.55))
            x += 24
    # The emblems sit on round badges at both ends of the band, outside the title's band.
    mid = (top + bottom) / 2
    for bx in (TITLE_BAND[0] - 62, w - TITLE_BAND[0] + 62):
        badge = Circle(bx, mid, 56)
        c.glow(badge, look["glow"], 12, 1.0)
        c.fill(badge, radial(bx, mid - 20, 76,
                             [(0.0, scaled(look["bottom"], 1.4)), (1.0, scaled(look["bottom"], 0.6))]))
        c.fill(Circle(bx, mid, 56) - Circle(bx, mid, 51), look["edge"])
        EMBLEMS[kind](c, bx, mid + 2, 34)
    return c


# --- cars ------------------------------------------------------------------------------------

CAR_SIZE = 380
SHOP_CAR_SIZE = 192  # the shop entry's picture (164 units on the 1080-unit canvas)


def car_picture(car, outline, size=CAR_SIZE):
    """The car as the game draws it (body, window, lights, wheels and their glow), side view,
    front to the right, on a transparent background."""
    look = car["look"]
    L, H, C = look["length"], look["height"], look["cabin"]
    r, base = look["wheelRadius"], look["wheelBase"]
    body, window = outline(look["shape"], L, H, C)
    wheel_y = -H / 2 - 0.12
    left, right = min(-L / 2, -base / 2 - r), max(L / 2 + 0.05, base / 2 + r)
    low, high = wheel_y - r, H / 2 + C
    scale = min(size * 0.8 / (right - left), size * 0.62 / (high - low))
    ox = size / 2 - (left + right) / 2 * scale
    oy = size * 0.52 + (low + high) / 2 * scale

    def P(x, y):
        return (ox + x * scale, oy - y * scale)

    def pts(points):
        return [P(x, y) for x, y in points]

    c = Canvas(size, size)
    col = {k: hexc(v) for k, v in look.items() if isinstance(v, str) and v.startswith("#")}
    # A glowing floor line under the wheels, as the car stands on a track.
    floor_y = wheel_y - r
    c.glow(Ellipse(*P(0, floor_y), (right - left) * scale * 0.5, 5), col["glow"], 14, 0.5)
    # The under-glow strip of the body.
    under = Stroke(pts([(-L / 2 + 0.25, -H / 2 - 0.03), (L / 2 - 0.25, -H / 2 - 0.03)]), 0.04 * scale)
    c.glow(under, col["glow"], 0.3 * scale, 1.2)
    # Body: deep fill under a bright edge that carries the glow.
    shape = Polygon(pts(body))
    top_y, bottom_y = P(0, high)[1], P(0, -H / 2)[1]
    c.glow(shape, col["glow"], 0.18 * scale, 0.55)
    c.fill(shape, linear(0, top_y, scaled(col["body"], 0.6), 0, bottom_y, scaled(col["body2"], 0.5)))
    # A soft sheen along the upper body, the light of the neon edge on the paint.
    c.fill(shape & Polygon(pts([(-L, H * 0.05), (L, H * 0.05), (L, H * 0.2), (-L, H * 0.2)])),
           with_alpha(col["body"], 0.35))
    edge = Stroke(pts(body), 0.06 * scale, closed=True)
    c.glow(edge, col["glow"], 0.12 * scale, 1.0)
    c.fill(edge, col["body"])
    # Window with its trim.
    glass = Polygon(pts(window))
    c.fill(glass, linear(0, P(0, high)[1], hexc("#101A2E", 0.95), 0, P(0, H / 2)[1], hexc("#05070E")))
    c.fill(glass & Polygon(pts([(-L, high), (L * 0.05, high), (-L * 0.2, H / 2), (-L, H / 2)])),
           hexc("#FFFFFF", 0.08))
    trim = Stroke(pts(window), 0.03 * scale, closed=True)
    c.glow(trim, col["glow"], 0.06 * scale, 0.5)
    c.fill(trim, with_alpha(col["trim"], 0.85))
    # Head and tail lights.
    x0, x1 = -L / 2, L / 2
    head = Polygon(pts([(x1 - 0.16, H * 0.05), (x1 - 0.01, H * 0.05), (x1 - 0.01, H * 0.28), (x1 - 0.16, H * 0.28)]))
    tail = Polygon(pts([(x0 + 0.01, H * 0.05), (x0 + 0.12, H * 0.05), (x0 + 0.12, H * 0.25), (x0 + 0.01, H * 0.25)]))
    c.glow(head, hexc("#FFE680"), 0.16 * scale, 1.0)
    c.fill(head, hexc("#FFF8C8"))
    c.glow(tail, hexc("#FF0020"), 0.14 * scale, 1.0)
    c.fill(tail, hexc("#FF2040"))
    # Wheels: dark tyre, glowing rim, three spokes and the hub ring, turned as in the game.
    for k, wx in enumerate((-base / 2, base / 2)):
        cx, cy = P(wx, wheel_y)
        rr = r * scale
        c.fill(Circle(cx, cy, rr * 0.96), hexc("#0A0A14"))
        rim = Circle(cx, cy, rr + 0.035 * scale) - Circle(cx, cy, rr - 0.035 * scale)
        c.glow(rim, col["wheelGlow"], 0.1 * scale, 1.1)
        c.fill(rim, col["wheel"])
        spin = math.radians((car["number"] + k) * 17)
        for j in range(3):
            a = spin + j * 2 * math.pi / 3
            tip = (cx + rr * 0.78 * math.cos(a), cy - rr * 0.78 * math.sin(a))
            spoke = Stroke([(cx, cy), tip], 0.045 * scale)
            c.glow(spoke, col["wheelGlow"], 0.05 * scale, 0.6)
            c.fill(spoke, col["wheel"])
        hub = Circle(cx, cy, rr * 0.22 + 0.02 * scale) - Circle(cx, cy, rr * 0.22 - 0.02 * scale)
        c.glow(hub, col["glow"], 0.05 * scale, 0.7)
        c.fill(hub, col["trim"])
    return c


# --- colour themes ---------------------------------------------------------------------------

THEME_SIZE = 560
SHOP_THEME_SIZE = 128  # the shop's swatch (96 units)


def theme_picture(color_text, size=THEME_SIZE):
    """The game's night backdrop (sky, stars, striped sun, two ridges) with a stretch of track
    glowing in the theme's colour: a kicker, a jump and the landing, its rail and struts."""
    theme = hexc(color_text)
    c = Canvas(size, size, hexc("#020108"))
    horizon = size * 0.58
    c.fill(RoundRect(0, 0, size, size), linear(0, 0, hexc("#1A0B3A"), 0, horizon, hexc("#07031A")))
    rng = random.Random(99)
    for _ in range(70):
        x, y, s = rng.uniform(0, size), rng.uniform(0, horizon - 20), rng.uniform(1.0, 2.6)
        tint = hexc(rng.choice(["#FFFFFF", "#B4E6FF", "#FFC8F0", "#E6D2FF"]), rng.uniform(0.5, 1.0))
        c.fill(Polygon([(x - s, y), (x, y - s), (x + s, y), (x, y + s)]), tint)
    # The setting sun with its dark stripes and pink glow.
    sr, sx, sy = size * 0.2, size * 0.6, horizon - size * 0.14
    sun = Circle(sx, sy, sr)
    c.glow(sun, hexc("#FF3CA0"), size * 0.05, 0.45)
    c.fill(sun, linear(0, sy - sr, hexc("#C8307A"), 0, sy + sr * 0.4, hexc("#E8743A")))
    for k in range(5):
        yy = sy - sr * 0.3 + k * sr * 0.14
        c.fill(RoundRect(sx - sr, yy, sx + sr, yy + 2 + k * 1.6) & sun, hexc("#0A0414"))
    # Two ridges: the far one violet, the near one cyan, dark below their glowing crest.
    for depth, (amp, base, line) in enumerate(((size * 0.16, horizon + 4, "#7A2CFF"),
                                               (size * 0.1, horizon + 30, "#00D2FF"))):
        crest = []
        for i in range(0, 113):
            x = -10 + i * (size + 20) / 112
            u = x / size * 64 + 9 * depth  # about the stretch of ridge the game's camera shows
            wave = 0.55 + 0.25 * math.sin(u / (23 + 7 * depth) + depth) + 0.2 * math.sin(u / 7.3 + 2 * depth)
            crest.append((x, base - amp * max(0.0, wave) ** 1.5))
        fill = Polygon(crest + [(size + 10, size), (-10, size)])
        c.fill(fill, linear(0, base - amp, hexc("#0C0620"), 0, size, hexc("#020108")))
        c.glow(Stroke(crest, 3.5), hexc(line), 10, 0.6)
        c.fill(Stroke(crest, 3.5), mix(hexc(line), hexc("#FFFFFF"), 0.15), alpha=0.85)
    # The track: a run up a kicker, a gap, and the landing slope running out flat.
    ground = size * 0.8

    def run(x0, x1, f, step=4):
        return [(x, f(x)) for x in frange(x0, x1, step)]
    kick = run(-20, size * 0.42, lambda x: ground - size * 0.16 * smooth((x + 20) / (size * 0.42 + 20)) ** 1.6)
    land = run(size * 0.56, size + 20, lambda x: ground - size * 0.1 * (1 - smooth((x - size * 0.56) / (size * 0.4))))
    for surface in (kick, land):
        band = Polygon(surface + [(surface[-1][0], size + 40), (surface[0][0], size + 40)])
        # The track's material tints everything of the track, the dark band under it too.
        c.fill(band, linear(0, ground - size * 0.16, tinted(hexc("#3A3A52"), theme),
                            0, size, tinted(hexc("#05050A"), theme)))
        rail = [(x, y + size * 0.06) for x, y in surface]
        c.glow(Stroke(rail, 1.6), theme, 5, 0.3)
        c.fill(Stroke(rail, 1.6), with_alpha(theme, 0.45))
        for x, y in surface[::18]:
            c.fill(Stroke([(x, y + size * 0.06), (x, size + 10)], 1.6), with_alpha(theme, 0.3))
        line = Stroke(surface, 5)
        c.glow(line, theme, 22, 1.0)
        c.glow(line, theme, 7, 1.2)
        c.fill(line, mix(theme, hexc("#FFFFFF"), 0.35))
        c.fill(Stroke(surface, 2), mix(theme, hexc("#FFFFFF"), 0.75))
    # A frame of the theme's colour so the tile reads as that theme at a glance.
    frame = RoundRect(0, 0, size, size) - RoundRect(6, 6, size - 6, size - 6, 10)
    c.glow(RoundRect(0, 0, size, size) - RoundRect(3, 3, size - 3, size - 3, 12), theme, 12, 0.7)
    c.fill(frame, with_alpha(theme, 0.9))
    return c


def tinted(color, tint):
    """`color` multiplied by `tint`, as the track material colours the track's drawing."""
    return (color[0] * tint[0], color[1] * tint[1], color[2] * tint[2], color[3])


def frange(a, b, step):
    x = a
    out = []
    while x < b:
        out.append(x)
        x += step
    out.append(b)
    return out


def smooth(t):
    t = min(1.0, max(0.0, t))
    return t * t * (3 - 2 * t)


# --- output ----------------------------------------------------------------------------------


SHEET_BACKGROUND = (24, 28, 56)  # the pop-up's tile colour, so the sheet shows them as in the game


def flatten(rows, background):
    """`rows` laid over an opaque background."""
    out = []
    for row in rows:
        line = bytearray(row)
        for i in range(0, len(line), 4):
            a = line[i + 3]
            for k in range(3):
                line[i + k] = (line[i + k] * a + background[k] * (255 - a) + 127) // 255
            line[i + 3] = 255
        out.append(bytes(line))
    return out


def save(out, rel, canvas, sheet):
    path = os.path.join(out, TEXTURE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rows = canvas.rows()
    size = png.write(path, canvas.w, canvas.h, rows)
    sheet.append((canvas.w, canvas.h, flatten(rows, SHEET_BACKGROUND)))
    print("wrote %s (%d x %d, %d bytes)" % (rel, canvas.w, canvas.h, size), flush=True)


def write_sheet(path, pictures):
    """A contact sheet with one block per picture size (coin, ribbons, cars, themes)."""
    blocks = []
    for size in sorted({(w, h) for w, h, _ in pictures}, key=lambda wh: [p[:2] for p in pictures].index(wh)):
        group = [p for p in pictures if p[:2] == size]
        blocks.append(png.contact_sheet(group, max(1, min(len(group), 1600 // size[0])), 8, (8, 8, 12, 255)))
    width = max(w for w, _, _ in blocks)
    rows = []
    for w, _, block in blocks:
        rows += [r + bytes((8, 8, 12, 255)) * (width - w) for r in block]
    png.write(path, width, len(rows), rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--only", choices=("coin", "logo", "car", "theme"))
    ap.add_argument("--sheet")
    args = ap.parse_args()
    sheet = []
    if args.only in (None, "coin"):
        save(args.out, "icon_jinbi.png", coin(), sheet)
    if args.only in (None, "logo"):
        for kind in range(3):
            logo = ribbon(kind)
            # No text is drawn, so the English ribbon is the Chinese one: the title is a label.
            for language in range(2):
                save(args.out, "RewardLogo/Award%d.png" % (kind + 3 * language), logo, [] if language else sheet)
    if args.only in (None, "car"):
        cars_module = _load("make_cars", "tools/content/make_cars.py")
        with open(cars_module.CARS, encoding="utf-8") as fh:
            cars = sorted(json.load(fh)["cars"], key=lambda car: car["number"])
        for car in cars:
            save(args.out, "Car/car%d.png" % car["number"], car_picture(car, cars_module.outline), sheet)
            save(args.out, "Car/car%d_s.png" % car["number"],
                 car_picture(car, cars_module.outline, SHOP_CAR_SIZE), sheet)
    if args.only in (None, "theme"):
        tuning = _load("make_tuning", "tools/content/make_tuning.py")
        for number, color_text in enumerate(tuning.MAP_COLORS):
            save(args.out, "Theme/theme%d.png" % number, theme_picture(color_text), sheet)
            save(args.out, "Theme/theme%d_s.png" % number, theme_picture(color_text, SHOP_THEME_SIZE), sheet)
    if args.sheet:
        write_sheet(args.sheet, sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
