"""PNG writing and supersampling shared by the picture generators (flags, reward pictures).

Pure standard library and deterministic: the same input always gives the same bytes. Pictures
are lists of rows, each row the bytes of 8-bit RGBA pixels, top row first. Import with the tools
folder on the path:
    sys.path.insert(0, TOOLS_DIR); from common import png
"""

import struct
import zlib


def offsets(ss):
    """Where the ss x ss samples of one pixel sit inside it (fractions of a pixel, 0..1)."""
    return [(k + 0.5) / ss for k in range(ss)]


def supersample(width, height, sample, ss=3):
    """RGBA rows of a picture whose colour at a point is `sample(x, y)`, with x and y in pixels
    from the top-left corner (floats) and the colour an (r, g, b, a) tuple of 0..255 numbers.
    Each pixel averages ss x ss samples, weighted by their alpha, so edges against a transparent
    background keep their colour instead of darkening."""
    subs = offsets(ss)
    n = ss * ss
    rows = []
    for py in range(height):
        row = bytearray()
        for px in range(width):
            r = g = b = a = 0
            for sy in subs:
                for sx in subs:
                    c = sample(px + sx, py + sy)
                    w = c[3] if len(c) > 3 else 255
                    r += c[0] * w
                    g += c[1] * w
                    b += c[2] * w
                    a += w
            if a <= 0:
                row += b"\x00\x00\x00\x00"
            else:
                row += bytes((int(r / a), int(g / a), int(b / a), int(a / n)))
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    """The bytes of a PNG file (8-bit RGBA, no interlace) of `rows`."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(path, width, height, rows):
    """Writes `rows` as a PNG file; returns its size in bytes."""
    data = png(width, height, rows)
    with open(path, "wb") as fh:
        fh.write(data)
    return len(data)


def contact_sheet(pictures, per_row, gap, background=(0, 0, 0, 0)):
    """One picture of many laid out in a grid, `per_row` to a row, each cell as large as the
    largest picture plus `gap` pixels right and below; pictures are (width, height, rows) and sit
    at their cell's top-left. Returns (width, height, rows)."""
    cw = max(w for w, _, _ in pictures) + gap
    ch = max(h for _, h, _ in pictures) + gap
    fill = bytes(background)
    lines = []
    for start in range(0, len(pictures), per_row):
        group = pictures[start:start + per_row]
        for y in range(ch):
            line = b""
            for k in range(per_row):
                if k < len(group) and y < group[k][1]:
                    w, _, rows = group[k]
                    line += rows[y] + fill * (cw - w)
                else:
                    line += fill * cw
            lines.append(line)
    return per_row * cw, len(lines), lines
