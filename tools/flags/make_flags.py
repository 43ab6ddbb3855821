#!/usr/bin/env python3
"""Draws the country flags of the country screen as small PNG files, numbered as the game
numbers its countries (0 = no country chosen yet).

Pure standard library (PNG writer and supersampling of tools/common/png.py), deterministic.
Every flag is a list of layers (shape, colour) painted in order over a 1.5 x 1 field and
sampled 3 x 3 per pixel for smooth edges. Usage:
    make_flags.py [--out ASSETS_DIR] [--width 96] [--height 64] [--sheet FILE]
--sheet also writes every flag side by side into one picture, for a look at them all.
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from common import png  # noqa: E402  (needs the tools folder on the path)

FLAG_DIR = "Assets/Zandor/Resources/Texture/Country"
W, H = 1.5, 1.0  # field units: flags are drawn 3:2

# --- colours ---------------------------------------------------------------------------------
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
RED = (206, 17, 38)
DARK_RED = (178, 34, 52)
BLUE = (0, 56, 168)
NAVY = (1, 33, 105)
SKY = (116, 172, 223)
GREEN = (0, 122, 61)
YELLOW = (255, 205, 0)
GOLD = (255, 206, 0)
ORANGE = (255, 153, 51)
GREY = (200, 200, 205)

# --- shapes: predicates over (x, y), y pointing down ------------------------------------------


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def polygon(pts):
    """Even-odd fill of a closed polygon."""
    n = len(pts)

    def inside(x, y):
        c = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                c = not c
            j = i
        return c
    return inside


def star(cx, cy, r, points=5, inner=0.382, turn=0.0):
    """A star pointing up (turned by `turn` radians)."""
    pts = []
    for k in range(points * 2):
        a = -math.pi / 2 + turn + k * math.pi / points
        rr = r if k % 2 == 0 else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return polygon(pts)


def band(x0, y0, x1, y1, half):
    """A straight band of half-width `half` along the segment (x0, y0)-(x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    ln = math.hypot(dx, dy)
    nx, ny = -dy / ln * half, dx / ln * half
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def turned_rect(cx, cy, angle, lx0, ly0, lx1, ly1):
    """A rectangle given in a frame centred at (cx, cy) and turned by `angle`."""
    c, s = math.cos(angle), math.sin(angle)

    def inside(x, y):
        u = (x - cx) * c + (y - cy) * s
        v = -(x - cx) * s + (y - cy) * c
        return lx0 <= u < lx1 and ly0 <= v < ly1
    return inside


def placed(layers, x0, y0, sx, sy):
    """Another flag's layers squeezed into the box at (x0, y0) of size sx x sy (a canton)."""
    def fit(f):
        return lambda x, y: 0 <= x - x0 < sx and 0 <= y - y0 < sy and f((x - x0) / sx * W, (y - y0) / sy * H)
    return [(fit(shape), col) for shape, col in layers]


ALL = rect(0, 0, W, H)


def hstripes(*cols, weights=None):
    weights = weights or [1] * len(cols)
    tot = sum(weights)
    out, y = [], 0.0
    for c, w in zip(cols, weights):
        out.append((rect(0, y, W, y + H * w / tot + 1e-9), c))
        y += H * w / tot
    return out


def vstripes(*cols):
    n = len(cols)
    return [(rect(W * i / n, 0, W * (i + 1) / n + 1e-9, H), c) for i, c in enumerate(cols)]


def nordic(field, cross, border=None):
    """Off-centre cross towards the hoist; `border` is the outline of the cross if any."""
    cx, w = W * 0.36, 0.16
    out = [(ALL, field)]
    if border:
        b = w + 0.08
        out += [(rect(cx - b / 2, 0, cx + b / 2, H), border), (rect(0, H / 2 - b / 2, W, H / 2 + b / 2), border)]
        w = 0.10
    out += [(rect(cx - w / 2, 0, cx + w / 2, H), cross), (rect(0, H / 2 - w / 2, W, H / 2 + w / 2), cross)]
    return out


def union():
    """Blue field, white saltire with a thin red one, red cross fimbriated white."""
    return [
        (ALL, NAVY),
        (band(0, 0, W, H, 0.10), WHITE), (band(0, H, W, 0, 0.10), WHITE),
        (band(0, 0, W, H, 0.035), DARK_RED), (band(0, H, W, 0, 0.035), DARK_RED),
        (rect(W / 2 - 0.10, 0, W / 2 + 0.10, H), WHITE), (rect(0, H / 2 - 0.10, W, H / 2 + 0.10), WHITE),
        (rect(W / 2 - 0.06, 0, W / 2 + 0.06, H), DARK_RED), (rect(0, H / 2 - 0.06, W, H / 2 + 0.06), DARK_RED),
    ]


def korea():
    cx, cy, r = W / 2, H / 2, 0.25
    ang = math.atan2(2, 3)  # the disc is split along the flag's diagonal

    def red(x, y):
        u = (x - cx) * math.cos(ang) + (y - cy) * math.sin(ang)
        v = -(x - cx) * math.sin(ang) + (y - cy) * math.cos(ang)
        if (u + r / 2) ** 2 + v * v <= (r / 2) ** 2:
            return True
        if (u - r / 2) ** 2 + v * v <= (r / 2) ** 2:
            return False
        return v < 0
    out = [(ALL, WHITE), (circle(cx, cy, r), (0, 71, 160)), (both(circle(cx, cy, r), red), (205, 46, 58))]
    # trigrams: bars at the four corners, broken where the pattern says so
    bars = {(-1, -1): "sss", (1, 1): "bbb", (1, -1): "bsb", (-1, 1): "sbs"}
    for (sx, sy), pat in bars.items():
        a = math.atan2(sy * 1.0, sx * 1.5)
        px, py = cx + 0.47 * math.cos(a), cy + 0.47 * math.sin(a)
        for i, kind in enumerate(pat):
            off = (i - 1) * 0.055
            turn = a + math.pi / 2
            if kind == "s":
                out.append((turned_rect(px, py, turn, -0.12, off - 0.018, 0.12, off + 0.018), BLACK))
            else:
                out.append((turned_rect(px, py, turn, -0.12, off - 0.018, -0.015, off + 0.018), BLACK))
                out.append((turned_rect(px, py, turn, 0.015, off - 0.018, 0.12, off + 0.018), BLACK))
    return out


def maple():
    """A stylised maple leaf, drawn by hand on a 0..1 grid."""
    leaf = [(0.50, 0.05), (0.56, 0.18), (0.63, 0.15), (0.60, 0.38), (0.72, 0.26), (0.75, 0.33),
            (0.88, 0.30), (0.84, 0.44), (0.90, 0.48), (0.70, 0.64), (0.73, 0.72), (0.53, 0.70),
            (0.53, 0.92), (0.47, 0.92), (0.47, 0.70), (0.27, 0.72), (0.30, 0.64), (0.10, 0.48),
            (0.16, 0.44), (0.12, 0.30), (0.25, 0.33), (0.28, 0.26), (0.40, 0.38), (0.37, 0.15),
            (0.44, 0.18)]
    x0, y0, s = W / 2 - 0.36, 0.12, 0.72
    return polygon([(x0 + s * px, y0 + s * py) for px, py in leaf])


def flags():
    f = {}
    # 0: nothing chosen yet: a plain globe
    f[0] = [(ALL, (235, 240, 245)), (circle(W / 2, H / 2, 0.34), (120, 170, 210)),
            (ring(W / 2, H / 2, 0.30, 0.34), (70, 110, 160)),
            (both(circle(W / 2, H / 2, 0.30), rect(W / 2 - 0.02, 0, W / 2 + 0.02, H)), (70, 110, 160)),
            (both(circle(W / 2, H / 2, 0.30), rect(0, H / 2 - 0.02, W, H / 2 + 0.02)), (70, 110, 160)),
            (both(circle(W / 2, H / 2, 0.30), ring(W / 2, H / 2 + 0.45, 0.43, 0.47)), (70, 110, 160)),
            (both(circle(W / 2, H / 2, 0.30), ring(W / 2, H / 2 - 0.45, 0.43, 0.47)), (70, 110, 160))]
    # continent 0
    f[1] = [(ALL, (238, 28, 37)), (star(0.25, 0.25, 0.15), YELLOW)] + [
        (star(0.25 + 0.25 * math.cos(a), 0.25 + 0.25 * math.sin(a), 0.05, turn=a + math.pi), YELLOW)
        for a in (-0.9, -0.3, 0.3, 0.9)]
    f[3] = [(ALL, WHITE), (circle(W / 2, H / 2, 0.30), (188, 0, 45))]
    f[7] = korea()
    f[9] = hstripes(ORANGE, WHITE, (19, 136, 8)) + [(ring(W / 2, H / 2, 0.11, 0.14), NAVY),
                                                    (circle(W / 2, H / 2, 0.035), NAVY)] + [
        (both(circle(W / 2, H / 2, 0.12), band(W / 2 - 0.12 * math.cos(a), H / 2 - 0.12 * math.sin(a),
                                               W / 2 + 0.12 * math.cos(a), H / 2 + 0.12 * math.sin(a), 0.008)), NAVY)
        for a in [k * math.pi / 6 for k in range(6)]]
    f[11] = hstripes(RED, WHITE)
    f[12] = hstripes((165, 25, 49), WHITE, (45, 42, 74), WHITE, (165, 25, 49), weights=[1, 1, 2, 1, 1])
    f[24] = [(ALL, (218, 37, 29)), (star(W / 2, H / 2 + 0.02, 0.30), YELLOW)]
    f[27] = [(ALL, (227, 10, 23)),
             (minus(circle(0.50, H / 2, 0.25), circle(0.56, H / 2, 0.20)), WHITE),
             (star(0.86, H / 2, 0.12, turn=-math.pi / 2), WHITE)]
    sun = (252, 209, 22)
    f[28] = hstripes((0, 56, 168), (206, 17, 38)) + [
        (polygon([(0, 0), (0.75, H / 2), (0, H)]), WHITE), (circle(0.25, H / 2, 0.09), sun)] + [
        (band(0.25, H / 2, 0.25 + 0.15 * math.cos(a), H / 2 + 0.15 * math.sin(a), 0.014), sun)
        for a in [k * math.pi / 4 for k in range(8)]] + [
        (star(x, y, 0.045), sun) for x, y in ((0.07, 0.12), (0.07, 0.88), (0.60, H / 2))]
    # continent 1
    f[4] = union()
    f[6] = vstripes((0, 35, 149), WHITE, (237, 41, 57))
    f[13] = hstripes(BLACK, (221, 0, 0), GOLD)
    f[14] = vstripes((0, 146, 70), WHITE, (206, 43, 55))
    f[15] = hstripes((170, 21, 27), (241, 191, 0), (170, 21, 27), weights=[1, 2, 1])
    f[16] = hstripes(WHITE, (0, 57, 166), (213, 43, 30))
    f[17] = hstripes((174, 28, 40), WHITE, (33, 70, 139))
    f[18] = nordic((0, 106, 167), (254, 204, 0))
    f[19] = hstripes(WHITE, (220, 20, 60))
    f[21] = hstripes((0, 87, 183), (255, 215, 0))
    f[22] = nordic((186, 12, 47), (0, 32, 91), border=WHITE)
    f[23] = nordic(WHITE, (0, 47, 108))
    f[26] = vstripes(BLACK, (253, 218, 36), (239, 51, 64))
    # continent 3
    usa = hstripes(*[(178, 34, 52) if i % 2 == 0 else WHITE for i in range(13)])
    cw, ch = W * 0.4, H * 7 / 13
    usa.append((rect(0, 0, cw, ch), (60, 59, 110)))
    for row in range(9):
        cols = 6 if row % 2 == 0 else 5
        for c in range(cols):
            x = cw * (c * 2 + (1 if row % 2 == 0 else 2)) / 12
            y = ch * (row + 1) / 10
            usa.append((circle(x, y, 0.012), WHITE))
    f[2] = usa
    f[5] = [(ALL, (0, 156, 59)),
            (polygon([(0.12, H / 2), (W / 2, 0.09), (W - 0.12, H / 2), (W / 2, H - 0.09)]), (255, 223, 0)),
            (circle(W / 2, H / 2, 0.22), (0, 39, 118)),
            (both(circle(W / 2, H / 2, 0.22), ring(W / 2 - 0.06, H / 2 + 0.55, 0.55, 0.59)), WHITE)]
    f[10] = [(ALL, WHITE), (rect(0, 0, W / 4, H), (216, 6, 33)), (rect(W * 3 / 4, 0, W, H), (216, 6, 33)),
             (maple(), (216, 6, 33))]
    f[20] = vstripes((0, 104, 71), WHITE, (206, 17, 38)) + [
        (ring(W / 2, H / 2 + 0.02, 0.10, 0.13), (0, 104, 71)),
        (polygon([(W / 2 - 0.06, H / 2 + 0.07), (W / 2, H / 2 - 0.12), (W / 2 + 0.07, H / 2 + 0.05)]), (120, 80, 40))]
    f[29] = hstripes((116, 172, 223), WHITE, (116, 172, 223)) + [
        (circle(W / 2, H / 2, 0.075), (246, 180, 14))] + [
        (band(W / 2, H / 2, W / 2 + 0.12 * math.cos(a), H / 2 + 0.12 * math.sin(a), 0.01), (246, 180, 14))
        for a in [k * math.pi / 8 for k in range(16)]]
    # continent 4
    south = [(1.13, 0.80, 0.06), (0.94, 0.45, 0.06), (1.13, 0.18, 0.06), (1.30, 0.40, 0.06)]
    f[8] = [(ALL, NAVY)] + placed(union(), 0, 0, W / 2, H / 2) + [
        (star(W / 4, 0.75, 0.11, points=7, inner=0.45), WHITE)] + [
        (star(x, y, r, points=7, inner=0.45), WHITE) for x, y, r in south] + [
        (star(1.20, 0.52, 0.035), WHITE)]
    f[25] = [(ALL, NAVY)] + placed(union(), 0, 0, W / 2, H / 2)
    for x, y, r in south:
        f[25] += [(star(x, y, r + 0.02), WHITE), (star(x, y, r), (200, 16, 46))]
    return f


# --- raster ----------------------------------------------------------------------------------

def render(layers, width, height, ss=3):
    """RGBA rows; each pixel averages ss x ss samples. A thin grey edge keeps white flags
    visible on light panels."""
    def colour_at(px, py):
        x = px / width * W
        y = py / height * H
        col = GREY
        for shape, c in layers:
            if shape(x, y):
                col = c
        return col
    rows = [bytearray(r) for r in png.supersample(width, height, colour_at, ss)]
    for py, row in enumerate(rows):
        for px in range(width):
            if px in (0, width - 1) or py in (0, height - 1):
                for k in range(3):
                    row[4 * px + k] = row[4 * px + k] * 3 // 4
    return [bytes(r) for r in rows]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets"))
    ap.add_argument("--width", type=int, default=96)
    ap.add_argument("--height", type=int, default=64)
    ap.add_argument("--sheet")
    args = ap.parse_args()
    folder = os.path.join(args.out, FLAG_DIR)
    os.makedirs(folder, exist_ok=True)
    table = flags()
    sheet = []
    total = 0
    for number in sorted(table):
        rows = render(table[number], args.width, args.height)
        total += png.write(os.path.join(folder, "%d.png" % number), args.width, args.height, rows)
        sheet.append((args.width, args.height, rows))
    print("%d flags, %d bytes" % (len(table), total))
    if args.sheet:  # six flags a row, 4 px apart
        png.write(args.sheet, *png.contact_sheet(sheet, 6, 4))
    return 0


if __name__ == "__main__":
    sys.exit(main())
