"""A small deterministic painter for the reward pictures: shapes that answer "which x-intervals of
this row are inside", painted with 3 x 3 samples per pixel (the sample grid of tools/common/png.py)
over a premultiplied RGBA canvas, plus blurred glows for the neon look.

Coordinates are pixels from the top-left corner, y pointing down. Colours are (r, g, b, a) with
components 0..1; `hexc("#RRGGBB[AA]")` reads the game's colour texts.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from common import png  # noqa: E402  (needs the tools folder on the path)

SS = 3  # samples per pixel along each axis


def hexc(text, alpha=None):
    text = text.lstrip("#")
    a = int(text[6:8], 16) / 255 if len(text) >= 8 else 1.0
    return (int(text[0:2], 16) / 255, int(text[2:4], 16) / 255, int(text[4:6], 16) / 255,
            a if alpha is None else alpha)


def mix(p, q, t):
    return tuple(p[i] + (q[i] - p[i]) * t for i in range(4))


def scaled(color, factor):
    """`color` with red, green and blue scaled by `factor` (alpha kept)."""
    return (min(1.0, color[0] * factor), min(1.0, color[1] * factor), min(1.0, color[2] * factor), color[3])


def with_alpha(color, alpha):
    return (color[0], color[1], color[2], alpha)


# --- interval algebra over sorted disjoint [a, b) lists ------------------------------------------


def _union(spans):
    spans = sorted(spans)
    out = []
    for a, b in spans:
        if out and a <= out[-1][1]:
            if b > out[-1][1]:
                out[-1][1] = b
        else:
            out.append([a, b])
    return out


def _intersect(p, q):
    out, i, j = [], 0, 0
    while i < len(p) and j < len(q):
        a, b = max(p[i][0], q[j][0]), min(p[i][1], q[j][1])
        if a < b:
            out.append([a, b])
        if p[i][1] < q[j][1]:
            i += 1
        else:
            j += 1
    return out


def _minus(p, q):
    out = []
    for a, b in p:
        cur = a
        for c, d in q:
            if d <= cur or c >= b:
                continue
            if c > cur:
                out.append([cur, c])
            cur = max(cur, d)
            if cur >= b:
                break
        if cur < b:
            out.append([cur, b])
    return out


# --- shapes ----------------------------------------------------------------------------------


class Shape:
    """A region: `bbox` (x0, y0, x1, y1) and `spans(y)`, the inside intervals of row y."""
    bbox = (0.0, 0.0, 0.0, 0.0)

    def spans(self, y):
        raise NotImplementedError

    def __or__(self, other):
        return Union(self, other)

    def __and__(self, other):
        return Intersect(self, other)

    def __sub__(self, other):
        return Minus(self, other)


class Polygon(Shape):
    """Even-odd fill of a closed polygon [(x, y), ...]."""

    def __init__(self, pts):
        self.pts = [(float(x), float(y)) for x, y in pts]
        xs = [p[0] for p in self.pts]
        ys = [p[1] for p in self.pts]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))
        n = len(self.pts)
        self.edges = [(self.pts[i - 1], self.pts[i]) for i in range(n)]

    def spans(self, y):
        xs = []
        for (x0, y0), (x1, y1) in self.edges:
            if (y0 > y) != (y1 > y):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        return [[xs[i], xs[i + 1]] for i in range(0, len(xs) - 1, 2)]


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        self.bbox = (cx - rx, cy - ry, cx + rx, cy + ry)

    def spans(self, y):
        t = (y - self.cy) / self.ry
        if t * t >= 1:
            return []
        half = self.rx * math.sqrt(1 - t * t)
        return [[self.cx - half, self.cx + half]]


def Circle(cx, cy, r):
    return Ellipse(cx, cy, r, r)


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r=0.0):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))
        self.bbox = (x0, y0, x1, y1)

    def spans(self, y):
        if y < self.y0 or y >= self.y1:
            return []
        r = self.r
        d = 0.0
        if y < self.y0 + r:
            d = self.y0 + r - y
        elif y > self.y1 - r:
            d = y - (self.y1 - r)
        inset = r - math.sqrt(max(0.0, r * r - d * d)) if d > 0 else 0.0
        return [[self.x0 + inset, self.x1 - inset]]


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes
        self.bbox = (min(s.bbox[0] for s in shapes), min(s.bbox[1] for s in shapes),
                     max(s.bbox[2] for s in shapes), max(s.bbox[3] for s in shapes))

    def spans(self, y):
        out = []
        for s in self.shapes:
            if s.bbox[1] <= y <= s.bbox[3]:
                out += s.spans(y)
        return _union(out)


class Intersect(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = (max(a.bbox[0], b.bbox[0]), max(a.bbox[1], b.bbox[1]),
                     min(a.bbox[2], b.bbox[2]), min(a.bbox[3], b.bbox[3]))

    def spans(self, y):
        return _intersect(_union(self.a.spans(y)), _union(self.b.spans(y)))


class Minus(Shape):
    def __init__(self, a, b):
        self.a, self.b = a, b
        self.bbox = a.bbox

    def spans(self, y):
        return _minus(_union(self.a.spans(y)), _union(self.b.spans(y)))


def Ring(cx, cy, r0, r1):
    return Circle(cx, cy, r1) - Circle(cx, cy, r0)


def Stroke(points, width, closed=False, caps=True):
    """A line of `width` along `points`, round at its joints (and ends when `caps`)."""
    half = width / 2
    parts = []
    pts = list(points) + ([points[0]] if closed else [])
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        ln = math.hypot(x1 - x0, y1 - y0)
        if ln == 0:
            continue
        nx, ny = -(y1 - y0) / ln * half, (x1 - x0) / ln * half
        parts.append(Polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    joints = pts[1:-1] if not closed else pts[:-1]
    if caps and not closed:
        joints = pts
    parts += [Circle(x, y, half) for x, y in joints]
    return Union(*parts)


def star_points(cx, cy, r, points=5, inner=0.45, turn=0.0):
    """The outline of a star pointing up (turned by `turn` radians)."""
    out = []
    for k in range(points * 2):
        a = -math.pi / 2 + turn + k * math.pi / points
        rr = r if k % 2 == 0 else r * inner
        out.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return out


def Star(cx, cy, r, points=5, inner=0.45, turn=0.0):
    return Polygon(star_points(cx, cy, r, points, inner, turn))


def Sparkle(cx, cy, r, thin=0.18):
    """A four-pointed glint."""
    return Star(cx, cy, r, points=4, inner=thin)


# --- paints ----------------------------------------------------------------------------------


def linear(x0, y0, c0, x1, y1, c1):
    """A colour that runs from c0 at (x0, y0) to c1 at (x1, y1), flat beyond the ends."""
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy

    def paint(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / ll
        return mix(c0, c1, min(1.0, max(0.0, t)))
    return paint


def radial(cx, cy, r, stops):
    """A colour by distance from (cx, cy): `stops` are (fraction of r, colour), ascending."""
    def paint(x, y):
        t = math.hypot(x - cx, y - cy) / r
        if t <= stops[0][0]:
            return stops[0][1]
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t <= t1:
                return mix(c0, c1, (t - t0) / (t1 - t0))
        return stops[-1][1]
    return paint


# --- canvas ----------------------------------------------------------------------------------


class Canvas:
    def __init__(self, width, height, background=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = width, height
        r, g, b, a = background
        self.px = [[r * a, g * a, b * a, a] for _ in range(width * height)]

    def _rows(self, bbox, grow=0):
        y0 = max(0, int(math.floor(bbox[1] - grow)))
        y1 = min(self.h, int(math.ceil(bbox[3] + grow)) + 1)
        return range(y0, y1)

    def coverage(self, shape, py):
        """{pixel x: covered fraction} of pixel row py."""
        cov = {}
        subs = png.offsets(SS)
        for sy in subs:
            for a, b in shape.spans(py + sy):
                # sample j of the row sits at (j + 0.5) / SS
                j0 = max(0, int(math.ceil(a * SS - 0.5)))
                j1 = min(self.w * SS, int(math.ceil(b * SS - 0.5)))
                if j1 <= j0:
                    continue
                p0, p1 = j0 // SS, (j1 - 1) // SS
                if p0 == p1:
                    cov[p0] = cov.get(p0, 0) + j1 - j0
                    continue
                cov[p0] = cov.get(p0, 0) + (p0 + 1) * SS - j0
                cov[p1] = cov.get(p1, 0) + j1 - p1 * SS
                for p in range(p0 + 1, p1):
                    cov[p] = cov.get(p, 0) + SS
        n = SS * SS
        return {p: c / n for p, c in cov.items()}

    def _put(self, i, color, k, mode):
        r, g, b, a = color
        a *= k
        if a <= 0:
            return
        d = self.px[i]
        if mode == "add":
            d[0] += r * a
            d[1] += g * a
            d[2] += b * a
            d[3] += a * (1 - d[3])
        else:
            q = 1 - a
            d[0] = r * a + d[0] * q
            d[1] = g * a + d[1] * q
            d[2] = b * a + d[2] * q
            d[3] = a + d[3] * q

    def fill(self, shape, paint, alpha=1.0, mode="over"):
        """Paints `shape` with a colour or a paint(x, y) taken at each pixel's centre."""
        flat = not callable(paint)
        for py in self._rows(shape.bbox):
            for px, c in self.coverage(shape, py).items():
                color = paint if flat else paint(px + 0.5, py + 0.5)
                self._put(py * self.w + px, color, c * alpha, mode)

    def mask(self, shape, grow):
        """The coverage of `shape` over its box grown by `grow` pixels: (x0, y0, w, h, values)."""
        x0 = max(0, int(math.floor(shape.bbox[0] - grow)))
        x1 = min(self.w, int(math.ceil(shape.bbox[2] + grow)) + 1)
        rows = self._rows(shape.bbox, grow)
        w, h = x1 - x0, len(rows)
        m = [0.0] * (w * h)
        for j, py in enumerate(rows):
            for px, c in self.coverage(shape, py).items():
                if x0 <= px < x1:
                    m[j * w + px - x0] = c
        return x0, rows.start, w, h, m

    def glow(self, shape, color, radius, strength=1.0, mode="add"):
        """A soft halo of `color` around (and under) `shape`, fading over about `radius` pixels."""
        k = max(1, int(round(radius / 2)))
        x0, y0, w, h, m = self.mask(shape, radius * 1.6 + 2)
        for _ in range(3):
            m = _blur_rows(m, w, h, k)
            m = _blur_cols(m, w, h, k)
        for j in range(h):
            base = (y0 + j) * self.w + x0
            for i in range(w):
                v = m[j * w + i] * strength
                if v > 0.002:
                    self._put(base + i, color, min(1.0, v), mode)

    def rows(self):
        """RGBA rows of 8-bit pixels (colours taken back out of premultiplied form)."""
        out = []
        for py in range(self.h):
            row = bytearray()
            for d in self.px[py * self.w:(py + 1) * self.w]:
                a = min(1.0, d[3])
                if a <= 0:
                    row += b"\x00\x00\x00\x00"
                    continue
                row += bytes(min(255, int(round(v / a * 255))) for v in d[:3])
                row.append(int(round(a * 255)))
            out.append(bytes(row))
        return out


def _blur_rows(m, w, h, k):
    out = [0.0] * (w * h)
    span = 2 * k + 1
    for j in range(h):
        base = j * w
        acc = 0.0
        for i in range(-k, k + 1):
            if 0 <= i < w:
                acc += m[base + i]
        for i in range(w):
            out[base + i] = acc / span
            lo, hi = i - k, i + k + 1
            if hi < w:
                acc += m[base + hi]
            if lo >= 0:
                acc -= m[base + lo]
    return out


def _blur_cols(m, w, h, k):
    out = [0.0] * (w * h)
    span = 2 * k + 1
    for i in range(w):
        acc = 0.0
        for j in range(-k, k + 1):
            if 0 <= j < h:
                acc += m[j * w + i]
        for j in range(h):
            out[j * w + i] = acc / span
            lo, hi = j - k, j + k + 1
            if hi < h:
                acc += m[hi * w + i]
            if lo >= 0:
                acc -= m[lo * w + i]
    return out
