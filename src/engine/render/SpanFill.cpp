#include "engine/render/SpanFill.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

inline unsigned A(std::uint32_t p) {
    return p >> 24;
}
inline unsigned R(std::uint32_t p) {
    return (p >> 16) & 255u;
}
inline unsigned G(std::uint32_t p) {
    return (p >> 8) & 255u;
}
inline unsigned B(std::uint32_t p) {
    return p & 255u;
}
inline std::uint32_t Pack(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

/// x / 255 rounded down for x <= 65534, on both 16-bit lanes of 0x00XX00YY-shaped products.
inline std::uint32_t Div255Lanes(std::uint32_t t) {
    return ((t + 0x00010001u + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

/// dst * k / 255 per channel (each rounded down), two channels per multiply.
inline std::uint32_t ScaleChannels(std::uint32_t dst, std::uint32_t k) {
    std::uint32_t rb = Div255Lanes((dst & 0x00FF00FFu) * k);
    std::uint32_t ag = Div255Lanes(((dst >> 8) & 0x00FF00FFu) * k);
    return rb | (ag << 8);
}

/// Source times the span colour, as SDL's generated blitters modulate.
inline void Modulate(unsigned& a, unsigned& r, unsigned& g, unsigned& b, const SpanColor& c) {
    if (c.modulateColor) {
        r = r * c.color.r / 255u;
        g = g * c.color.g / 255u;
        b = b * c.color.b / 255u;
    }
    if (c.modulateAlpha) {
        a = a * c.color.a / 255u;
    }
}

/// SDL's per-pixel alpha blend of ARGB onto ARGB: each channel of source and target weighted by
/// alpha and its complement, each product cut to 8 bits; opaque copies, clear leaves the target.
inline std::uint32_t PixelAlpha(std::uint32_t s, std::uint32_t d) {
    unsigned a = A(s);
    if (a == 0) {
        return d;
    }
    if (a == 255) {
        return s;
    }
    unsigned n = 255 - a;
    return Pack(((A(s) * 255u) >> 8) + ((A(d) * n) >> 8), ((R(s) * a) >> 8) + ((R(d) * n) >> 8),
                ((G(s) * a) >> 8) + ((G(d) * n) >> 8), ((B(s) * a) >> 8) + ((B(d) * n) >> 8));
}

/// SDL's generated blend: the modulated source premultiplied by its alpha, over the target.
inline std::uint32_t ModulateBlend(std::uint32_t s, std::uint32_t d, const SpanColor& c) {
    unsigned a = A(s), r = R(s), g = G(s), b = B(s);
    Modulate(a, r, g, b, c);
    if (a == 255) {
        return Pack(a, r, g, b);
    }
    if (a == 0) {
        return d;
    }
    r = r * a / 255u;
    g = g * a / 255u;
    b = b * a / 255u;
    return Pack(a, r, g, b) + ScaleChannels(d, 255u - a);
}

/// The clip and target cut of a rectangle; false when nothing is left.
bool Cut(const SpanTarget& t, RectInt& r) {
    int x0 = std::max(r.x, t.clip.x), y0 = std::max(r.y, t.clip.y);
    int x1 = std::min(r.x + r.w, t.clip.x + t.clip.w), y1 = std::min(r.y + r.h, t.clip.y + t.clip.h);
    if (x1 <= x0 || y1 <= y0) {
        return false;
    }
    r = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

/// Fills with `premultiplied` over the target scaled by `keep` / 255 (0: a plain fill).
void FillOver(const SpanTarget& t, const RectInt& r, std::uint32_t premultiplied, std::uint32_t keep) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + r.x;
        if (keep == 0) {
            std::fill_n(row, r.w, premultiplied);
            continue;
        }
        for (int x = 0; x < r.w; ++x) {
            row[x] = premultiplied + ScaleChannels(row[x], keep);
        }
    }
}

} // namespace

void FillSpans(const SpanTarget& t, RectInt rect, std::uint32_t argb, SpanMode mode, SpanColor color) {
    if (!Cut(t, rect)) {
        return;
    }
    unsigned a = A(argb), r = R(argb), g = G(argb), b = B(argb);
    switch (mode) {
    case SpanMode::Copy:
        FillOver(t, rect, argb, 0);
        return;
    case SpanMode::ModulateCopy:
        Modulate(a, r, g, b, color);
        FillOver(t, rect, Pack(a, r, g, b), 0);
        return;
    case SpanMode::PixelAlpha:
        if (a == 0) {
            return;
        }
        if (a == 255) {
            FillOver(t, rect, argb, 0);
            return;
        }
        for (int y = rect.y; y < rect.y + rect.h; ++y) {
            std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + rect.x;
            for (int x = 0; x < rect.w; ++x) {
                row[x] = PixelAlpha(argb, row[x]);
            }
        }
        return;
    case SpanMode::ModulateBlend:
        Modulate(a, r, g, b, color);
        if (a == 0) {
            return;
        }
        if (a < 255) {
            r = r * a / 255u;
            g = g * a / 255u;
            b = b * a / 255u;
        }
        FillOver(t, rect, Pack(a, r, g, b), 255u - a);
        return;
    }
}

void BlendFillSpans(const SpanTarget& t, RectInt rect, Color32 c) {
    if (!Cut(t, rect) || c.a == 0) {
        return;
    }
    unsigned a = c.a;
    std::uint32_t premultiplied = Pack(a, c.r * a / 255u, c.g * a / 255u, c.b * a / 255u);
    FillOver(t, rect, premultiplied, 255u - a);
}

void BlitSpans(const SpanTarget& t, const std::uint32_t* source, int sourcePitch, int sourceW, int sourceH,
               RectInt from, RectInt to, SpanMode mode, SpanColor color) {
    // The source rectangle is cut to the source picture first, moving the target with it; then
    // the target is cut to the clip, moving the source with it.
    int sx = from.x, sy = from.y, w = from.w, h = from.h;
    int dx = to.x, dy = to.y;
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    w = std::min(w, sourceW - sx);
    h = std::min(h, sourceH - sy);
    RectInt d{dx, dy, w, h};
    if (w <= 0 || h <= 0 || !Cut(t, d)) {
        return;
    }
    sx += d.x - dx;
    sy += d.y - dy;
    for (int y = 0; y < d.h; ++y) {
        const std::uint32_t* src = source + static_cast<std::ptrdiff_t>(sy + y) * sourcePitch + sx;
        std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(d.y + y) * t.pitch + d.x;
        switch (mode) {
        case SpanMode::Copy:
            std::memcpy(row, src, static_cast<std::size_t>(d.w) * sizeof(std::uint32_t));
            break;
        case SpanMode::ModulateCopy:
            for (int x = 0; x < d.w; ++x) {
                unsigned a = A(src[x]), r = R(src[x]), g = G(src[x]), b = B(src[x]);
                Modulate(a, r, g, b, color);
                row[x] = Pack(a, r, g, b);
            }
            break;
        case SpanMode::PixelAlpha:
            for (int x = 0; x < d.w; ++x) {
                row[x] = PixelAlpha(src[x], row[x]);
            }
            break;
        case SpanMode::ModulateBlend:
            for (int x = 0; x < d.w; ++x) {
                row[x] = ModulateBlend(src[x], row[x], color);
            }
            break;
        }
    }
}

} // namespace engine
