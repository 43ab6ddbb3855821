#!/usr/bin/env python3
"""Draws the pictures of the stand-in ad network's made-up campaigns into assets/ads: for each
campaign an app icon (256 x 256, transparent round corners) and a cover (1200 x 628, opaque).
The game server serves them under /static/ads/. Pure Python: shapes are signed distance
functions, anti-aliased over one pixel; the PNG encoder is zlib and struct."""
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ads")


def hexc(text, a=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255, a)


def mix(p, q, t):
    return tuple(p[i] + (q[i] - p[i]) * t for i in range(4))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def gradient(self, top, bottom, angle=0.0):
        """Fills with a linear gradient; angle in degrees tilts it from vertical."""
        dx, dy = math.sin(math.radians(angle)), math.cos(math.radians(angle))
        span = abs(dx) * self.w + abs(dy) * self.h
        base = min(0, dx * self.w) + min(0, dy * self.h)
        for y in range(self.h):
            for x in range(self.w):
                t = ((x * dx + y * dy) - base) / span
                self.px[y * self.w + x] = list(mix(top, bottom, t))

    def shape(self, sdf, box, color, soft=1.0):
        """Paints `color` where sdf < 0 inside box (x0, y0, x1, y1); `soft` pixels of fade."""
        x0, y0, x1, y1 = (int(max(0, box[0])), int(max(0, box[1])),
                          int(min(self.w, box[2] + 1)), int(min(self.h, box[3] + 1)))
        r, g, b, a = color
        for y in range(y0, y1):
            row = y * self.w
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cov = 0.5 - d / soft
                if cov <= 0:
                    continue
                alpha = a * (1.0 if cov >= 1 else cov)
                p = self.px[row + x]
                out_a = alpha + p[3] * (1 - alpha)
                if out_a <= 0:
                    continue
                k = p[3] * (1 - alpha)
                p[0] = (r * alpha + p[0] * k) / out_a
                p[1] = (g * alpha + p[1] * k) / out_a
                p[2] = (b * alpha + p[2] * k) / out_a
                p[3] = out_a

    def mask(self, sdf):
        """Keeps only what lies inside sdf (the icon's rounded square)."""
        for y in range(self.h):
            for x in range(self.w):
                cov = min(1.0, max(0.0, 0.5 - sdf(x + 0.5, y + 0.5)))
                self.px[y * self.w + x][3] *= cov

    def save(self, name, alpha):
        rows = bytearray()
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                vals = p if alpha else p[:3]
                rows.extend(int(max(0.0, min(1.0, v)) * 255 + 0.5) for v in vals)
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
        os.makedirs(OUT, exist_ok=True)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


# Signed distance functions (negative inside).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rbox(cx, cy, hw, hh, r, angle=0.0):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    def f(x, y):
        px, py = x - cx, y - cy
        px, py = px * c + py * s, -px * s + py * c
        qx, qy = abs(px) - hw + r, abs(py) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def ring(cx, cy, rx, ry, width, angle=0.0):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    def f(x, y):
        px, py = x - cx, y - cy
        px, py = px * c + py * s, -px * s + py * c
        k = math.hypot(px / rx, py / ry)
        return abs((k - 1) * min(rx, ry)) - width / 2
    return f


def segment(ax, ay, bx, by, width):
    def f(x, y):
        vx, vy, wx, wy = bx - ax, by - ay, x - ax, y - ay
        t = max(0.0, min(1.0, (wx * vx + wy * vy) / (vx * vx + vy * vy)))
        return math.hypot(wx - vx * t, wy - vy * t) - width / 2
    return f


def triangle(p0, p1, p2):
    pts = [p0, p1, p2]
    edges = []
    for i in range(3):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % 3]
        cx, cy = pts[(i + 2) % 3]
        nx, ny = by - ay, -(bx - ax)
        n = math.hypot(nx, ny)
        nx, ny = nx / n, ny / n
        if nx * (cx - ax) + ny * (cy - ay) > 0:  # the normal must point away from the third corner
            nx, ny = -nx, -ny
        edges.append((ax, ay, nx, ny))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def wave(y0, amp, length, phase):
    return lambda x, y: (y0 + amp * math.sin(x / length * 2 * math.pi + phase)) - y


def bbox_c(cx, cy, r):
    return (cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2)


def shadow(cv, sdf, box, strength=0.35, blur=18):
    cv.shape(sdf, (box[0] - blur, box[1] - blur, box[2] + blur, box[3] + blur), (0, 0, 0, strength), soft=blur)


# ---- Tile Tumble: bright rounded tiles tumbling over violet -------------------------------------
TILE_COLORS = ["#FF5A7A", "#FFC83D", "#3DDC84", "#4CC9F0", "#B388FF", "#FF8A3D"]


def tile(cv, cx, cy, size, color, angle, depth=True):
    sdf = rbox(cx, cy, size / 2, size / 2, size * 0.22, angle)
    box = bbox_c(cx, cy, size * 0.75)
    if depth:
        shadow(cv, rbox(cx + size * 0.06, cy + size * 0.1, size / 2, size / 2, size * 0.22, angle), box, 0.3, size * 0.12)
    cv.shape(sdf, box, hexc(color))
    # a glossy upper half
    cv.shape(rbox(cx - size * 0.08, cy - size * 0.14, size * 0.28, size * 0.12, size * 0.1, angle), box, (1, 1, 1, 0.28))


def tile_cover():
    cv = Canvas(1200, 628)
    cv.gradient(hexc("#3A1C71"), hexc("#D76D77"), angle=-35)
    rng = random.Random(3)
    for i in range(26):
        x, y = rng.uniform(40, 1160), rng.uniform(-20, 640)
        tile(cv, x, y, rng.uniform(26, 54), TILE_COLORS[i % 6], rng.uniform(-40, 40), depth=False)
    # the board
    shadow(cv, rbox(820, 340, 230, 250, 40), (560, 60, 1080, 620), 0.45, 30)
    cv.shape(rbox(820, 340, 230, 250, 40), (580, 80, 1060, 600), hexc("#241046", 0.92))
    for col in range(4):
        for row in range(3):
            tile(cv, 700 + col * 80, 430 + row * 0 + row * 80 - 80, 70, TILE_COLORS[(col * 3 + row) % 6], 0)
    tile(cv, 780, 170, 78, "#FFC83D", 24)
    tile(cv, 900, 230, 72, "#4CC9F0", -18)
    # motion streaks
    for k in range(3):
        cv.shape(segment(740 + k * 40, 60, 760 + k * 40, 120, 6), (720 + k * 40, 50, 780 + k * 40, 130), (1, 1, 1, 0.35))
    # the left side: a big tumbling tile
    tile(cv, 300, 330, 200, "#FF5A7A", -14)
    tile(cv, 400, 210, 120, "#3DDC84", 20)
    return cv


def tile_icon():
    cv = Canvas(256, 256)
    cv.gradient(hexc("#5B2A9A"), hexc("#D76D77"), angle=-30)
    for (x, y, c, a) in [(94, 94, "#FFC83D", -8), (166, 96, "#4CC9F0", 10), (92, 166, "#3DDC84", 6), (164, 164, "#FF5A7A", -6)]:
        tile(cv, x, y, 62, c, a)
    cv.mask(rbox(128, 128, 128, 128, 56))
    return cv


# ---- Orbit Garden: a green planet in deep space -----------------------------------------------
def stars(cv, count, seed):
    rng = random.Random(seed)
    for _ in range(count):
        x, y, r = rng.uniform(0, cv.w), rng.uniform(0, cv.h), rng.uniform(0.6, 2.2)
        cv.shape(circle(x, y, r), bbox_c(x, y, r + 2), (1, 1, 1, rng.uniform(0.4, 0.95)))


def planet(cv, cx, cy, r):
    glow = circle(cx, cy, r + 30)
    cv.shape(glow, bbox_c(cx, cy, r + 60), (0.4, 1.0, 0.7, 0.25), soft=40)
    cv.shape(circle(cx, cy, r), bbox_c(cx, cy, r), hexc("#2BB673"))
    # continents of moss and a lake
    cv.shape(circle(cx - r * 0.35, cy - r * 0.2, r * 0.38), bbox_c(cx - r * 0.35, cy - r * 0.2, r * 0.4), hexc("#7BE495"))
    cv.shape(circle(cx + r * 0.4, cy + r * 0.35, r * 0.25), bbox_c(cx + r * 0.4, cy + r * 0.35, r * 0.27), hexc("#1E8E5A"))
    cv.shape(circle(cx + r * 0.2, cy - r * 0.45, r * 0.16), bbox_c(cx + r * 0.2, cy - r * 0.45, r * 0.18), hexc("#4CC9F0"))
    # night side
    body, lit = circle(cx, cy, r), circle(cx - r * 0.45, cy - r * 0.45, r * 1.25)
    cv.shape(lambda x, y: max(body(x, y), -lit(x, y)), bbox_c(cx, cy, r), (0.02, 0.05, 0.12, 0.45), soft=6)
    # little trees on the rim
    for k in range(7):
        ang = math.radians(-150 + k * 20)
        tx, ty = cx + math.cos(ang) * r, cy + math.sin(ang) * r
        nx, ny = math.cos(ang), math.sin(ang)
        top = (tx + nx * r * 0.22, ty + ny * r * 0.22)
        left = (tx - ny * r * 0.07, ty + nx * r * 0.07)
        right = (tx + ny * r * 0.07, ty - nx * r * 0.07)
        cv.shape(triangle(top, left, right), bbox_c(tx, ty, r * 0.25), hexc("#0F6B3F"))
        cv.shape(circle(top[0], top[1], r * 0.03), bbox_c(top[0], top[1], r * 0.04), hexc("#FFD166"))


def orbit_cover():
    cv = Canvas(1200, 628)
    cv.gradient(hexc("#0B1026"), hexc("#1B2F6B"), angle=20)
    stars(cv, 220, 5)
    cv.shape(ring(760, 330, 420, 120, 5, -12), (300, 150, 1200, 520), (0.7, 0.85, 1.0, 0.55))
    planet(cv, 760, 330, 190)
    # the front half of the orbit passes before the planet
    front = ring(760, 330, 420, 120, 5, -12)
    tilt = math.tan(math.radians(-12))
    cv.shape(lambda x, y: max(front(x, y), (330 + (x - 760) * tilt) - y), (300, 150, 1200, 520), (0.7, 0.85, 1.0, 0.8))
    for (mx, my, mr, c) in [(360, 420, 34, "#FFD166"), (1110, 180, 22, "#B388FF")]:
        cv.shape(circle(mx, my, mr), bbox_c(mx, my, mr), hexc(c))
        cv.shape(circle(mx - mr * 0.3, my - mr * 0.3, mr * 0.35), bbox_c(mx, my, mr), (1, 1, 1, 0.35))
    # a comet
    cv.shape(segment(120, 110, 300, 190, 10), (110, 100, 310, 200), (1, 1, 1, 0.25), soft=8)
    cv.shape(circle(300, 190, 9), bbox_c(300, 190, 10), (1, 1, 1, 0.95))
    return cv


def orbit_icon():
    cv = Canvas(256, 256)
    cv.gradient(hexc("#101A40"), hexc("#24408E"), angle=15)
    stars(cv, 30, 9)
    planet(cv, 128, 132, 66)
    cv.shape(ring(128, 132, 108, 30, 6, -18), (0, 60, 256, 200), (0.8, 0.9, 1.0, 0.85))
    cv.mask(rbox(128, 128, 128, 128, 56))
    return cv


# ---- Harbor Hop: boats on a sunset sea ---------------------------------------------------------
def boat(cv, cx, cy, s, hull, sail):
    cv.shape(lambda x, y: max(rbox(cx, cy, 70 * s, 22 * s, 14 * s)(x, y), cy - 4 * s - y), (cx - 80 * s, cy - 30 * s, cx + 80 * s, cy + 30 * s), hexc(hull))
    cv.shape(rbox(cx, cy - 70 * s, 3 * s, 70 * s, 2 * s), (cx - 6 * s, cy - 145 * s, cx + 6 * s, cy), hexc("#5A3E2B"))
    cv.shape(triangle((cx + 6 * s, cy - 135 * s), (cx + 6 * s, cy - 20 * s), (cx + 70 * s, cy - 26 * s)), (cx, cy - 140 * s, cx + 75 * s, cy - 15 * s), hexc(sail))
    cv.shape(triangle((cx - 6 * s, cy - 110 * s), (cx - 6 * s, cy - 24 * s), (cx - 52 * s, cy - 28 * s)), (cx - 58 * s, cy - 115 * s, cx, cy - 20 * s), mix(hexc(sail), (1, 1, 1, 1), 0.4))


def harbor_cover():
    cv = Canvas(1200, 628)
    cv.gradient(hexc("#FF9966"), hexc("#FFD3A5"), angle=0)
    cv.shape(circle(860, 250, 110), bbox_c(860, 250, 170), (1, 0.95, 0.7, 0.35), soft=60)
    cv.shape(circle(860, 250, 90), bbox_c(860, 250, 92), hexc("#FFF1C1"))
    for (y0, amp, length, phase, color) in [(360, 10, 260, 0.0, "#2E86AB"), (410, 14, 320, 1.3, "#1F6F99"),
                                            (470, 16, 380, 2.1, "#155A80"), (540, 18, 420, 0.7, "#0E4766")]:
        cv.shape(wave(y0, amp, length, phase), (0, y0 - amp - 2, 1200, 628), hexc(color))
    boat(cv, 330, 420, 1.3, "#D1495B", "#FFFFFF")
    boat(cv, 700, 470, 0.9, "#EDAE49", "#F6F7EB")
    boat(cv, 1020, 395, 0.6, "#00798C", "#FFFFFF")
    for k in range(5):
        x = 150 + k * 230
        cv.shape(wave(500 + (k % 2) * 40, 4, 60, k), (x, 490, x + 90, 560), (1, 1, 1, 0.0))
    # gulls
    for (gx, gy, gs) in [(520, 120, 1.0), (590, 160, 0.7), (200, 90, 0.8)]:
        cv.shape(segment(gx - 20 * gs, gy, gx, gy + 8 * gs, 4 * gs), (gx - 25 * gs, gy - 5, gx + 5, gy + 15 * gs), hexc("#5A4A42"))
        cv.shape(segment(gx, gy + 8 * gs, gx + 20 * gs, gy, 4 * gs), (gx - 5, gy - 5, gx + 25 * gs, gy + 15 * gs), hexc("#5A4A42"))
    return cv


def harbor_icon():
    cv = Canvas(256, 256)
    cv.gradient(hexc("#FF9966"), hexc("#FFD3A5"))
    cv.shape(circle(180, 80, 34), bbox_c(180, 80, 36), hexc("#FFF1C1"))
    boat(cv, 118, 176, 0.95, "#D1495B", "#FFFFFF")
    cv.shape(wave(186, 8, 110, 0.5), (0, 170, 256, 256), hexc("#1F6F99"))
    cv.shape(wave(214, 8, 130, 2.0), (0, 200, 256, 256), hexc("#155A80"))
    cv.mask(rbox(128, 128, 128, 128, 56))
    return cv


# ---- Pixel Chef: a pixel-art fry-up ------------------------------------------------------------
EGG = ["..WWWW..",
       ".WWWWWW.",
       "WWWYYWWW",
       "WWYYYYWW",
       "WWYYYYWW",
       "WWWYYWWW",
       ".WWWWWW.",
       "..WWWW.."]
BURGER = [".BBBBBB.",
          "BBsBBsBB",
          "GGGGGGGG",
          "RRRRRRRR",
          "MMMMMMMM",
          "YYYYYYYY",
          "BBBBBBBB",
          ".BBBBBB."]
PALETTE = {"W": "#FFFFFF", "Y": "#FFB703", "B": "#E09F3E", "s": "#FFF3B0", "G": "#6A994E",
           "R": "#D62828", "M": "#6F4E37"}


def pixels(cv, art, x0, y0, cell):
    for r, line in enumerate(art):
        for c, ch in enumerate(line):
            if ch == ".":
                continue
            x, y = x0 + c * cell, y0 + r * cell
            cv.shape(rbox(x + cell / 2, y + cell / 2, cell / 2 - 1, cell / 2 - 1, 2), (x - 1, y - 1, x + cell + 1, y + cell + 1), hexc(PALETTE[ch]))


def pan(cv, cx, cy, r):
    shadow(cv, circle(cx + 8, cy + 14, r), bbox_c(cx, cy, r + 20), 0.35, 24)
    cv.shape(segment(cx + r * 0.8, cy + r * 0.5, cx + r * 1.9, cy + r * 1.2, r * 0.22), (cx, cy, cx + r * 2.2, cy + r * 1.5), hexc("#3A3A3A"))
    cv.shape(circle(cx, cy, r), bbox_c(cx, cy, r), hexc("#2B2D42"))
    cv.shape(circle(cx, cy, r * 0.86), bbox_c(cx, cy, r), hexc("#44475A"))
    cv.shape(circle(cx - r * 0.3, cy - r * 0.35, r * 0.25), bbox_c(cx, cy, r), (1, 1, 1, 0.08), soft=20)


def chef_cover():
    cv = Canvas(1200, 628)
    cv.gradient(hexc("#F25C54"), hexc("#F7B267"), angle=-25)
    rng = random.Random(11)
    for _ in range(60):
        x, y = rng.uniform(0, 1200), rng.uniform(0, 628)
        s = rng.choice([8, 12, 16])
        cv.shape(rbox(x, y, s / 2, s / 2, 1), (x - s, y - s, x + s, y + s), (1, 1, 1, 0.18))
    pan(cv, 420, 330, 200)
    pixels(cv, EGG, 420 - 4 * 30, 330 - 4 * 30, 30)
    # the burger on a plate
    cv.shape(circle(880, 360, 170), bbox_c(880, 360, 190), (0, 0, 0, 0.2), soft=30)
    cv.shape(circle(880, 350, 160), bbox_c(880, 350, 162), hexc("#FDFCDC"))
    cv.shape(circle(880, 350, 120), bbox_c(880, 350, 122), hexc("#F1EFD3"))
    pixels(cv, BURGER, 880 - 4 * 24, 350 - 4 * 24, 24)
    # the chef's hat
    for (hx, hy, hr) in [(1060, 110, 40), (1100, 95, 48), (1140, 112, 40)]:
        cv.shape(circle(hx, hy, hr), bbox_c(hx, hy, hr), hexc("#FFFFFF"))
    cv.shape(rbox(1100, 160, 56, 26, 8), (1040, 130, 1160, 190), hexc("#F1F1F1"))
    # steam
    for k in range(3):
        x = 360 + k * 60
        for j in range(6):
            y = 90 - j * 12
            cv.shape(circle(x + math.sin(j * 0.9 + k) * 10, y, 9 - j), bbox_c(x, y, 20), (1, 1, 1, 0.35))
    return cv


def chef_icon():
    cv = Canvas(256, 256)
    cv.gradient(hexc("#F25C54"), hexc("#F7B267"), angle=-25)
    pan(cv, 116, 120, 86)
    pixels(cv, EGG, 116 - 4 * 13, 120 - 4 * 13, 13)
    cv.mask(rbox(128, 128, 128, 128, 56))
    return cv


def main():
    for name, icon, cover in [("tile", tile_icon, tile_cover), ("orbit", orbit_icon, orbit_cover),
                              ("harbor", harbor_icon, harbor_cover), ("chef", chef_icon, chef_cover)]:
        icon().save(name + "_icon.png", alpha=True)
        cover().save(name + "_cover.png", alpha=False)
        print("wrote", name)


if __name__ == "__main__":
    main()
