#include "engine/render/SpanFill.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// Each channel of `d` times `n` (0..255), shifted down 8 bits: PixelAlpha's target part, two
/// channels a multiply (no product reaches the next channel).
inline std::uint32_t KeepShifted(std::uint32_t d, unsigned n) {
    return ((((d & 0x00FF00FFu) * n) >> 8) & 0x00FF00FFu) | ((((d >> 8) & 0x00FF00FFu) * n) & 0xFF00FF00u);
}

/// PixelAlpha's source part for a source of alpha 1..254: each channel times its alpha, shifted.
inline std::uint32_t SourceShifted(std::uint32_t s) {
    const unsigned a = A(s);
    return Pack((a * 255u) >> 8, (R(s) * a) >> 8, (G(s) * a) >> 8, (B(s) * a) >> 8);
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

/// The edge function of a against b at c, in the doubled coordinates SDL's filler works in.
inline std::int64_t Cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                          std::int64_t cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

/// Whether the edge a-b is a top or left edge (pixel centres on it are covered).
inline bool TopLeft(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, bool clockwise) {
    return clockwise ? (ay == by && ax < bx) || by < ay : (ay == by && bx < ax) || ay < by;
}

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
    // Most quotients met here are -1, 0 or 1: no division for them.
    if (n >= 0 && n < d) {
        return 0;
    }
    if (n < 0 && n >= -d) {
        return -1;
    }
    if (n >= d && n < 2 * d) {
        return 1;
    }
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

/// SDL's generic blend of a (modulated) source pixel over a target pixel, as its slow and
/// generated blitters do it: blending and adding premultiply the source by its alpha.
inline std::uint32_t BlendGeneric(unsigned sa, unsigned sr, unsigned sg, unsigned sb, std::uint32_t d,
                                  TriangleBlend blend) {
    if ((blend == TriangleBlend::Blend || blend == TriangleBlend::Add) && sa < 255) {
        sr = sr * sa / 255u;
        sg = sg * sa / 255u;
        sb = sb * sa / 255u;
    }
    switch (blend) {
    case TriangleBlend::None:
        break;
    case TriangleBlend::Blend: {
        unsigned n = 255u - sa;
        return Pack(sa + n * A(d) / 255u, sr + n * R(d) / 255u, sg + n * G(d) / 255u, sb + n * B(d) / 255u);
    }
    case TriangleBlend::Add:
        return Pack(A(d), std::min(255u, sr + R(d)), std::min(255u, sg + G(d)), std::min(255u, sb + B(d)));
    case TriangleBlend::Mod:
        return Pack(A(d), sr * R(d) / 255u, sg * G(d) / 255u, sb * B(d) / 255u);
    }
    return Pack(sa, sr, sg, sb);
}

/// `add`'s colours added to `d`'s, each cut at 255; `d`'s alpha kept (`add` has none).
inline std::uint32_t AddClamped(std::uint32_t d, std::uint32_t add) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(
        _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(d)), _mm_cvtsi32_si128(static_cast<int>(add)))));
#else
    return Pack(A(d), std::min(255u, R(add) + R(d)), std::min(255u, G(add) + G(d)),
                std::min(255u, B(add) + B(d)));
#endif
}

/// The colour r, g, b premultiplied by each alpha 0..255 as an additive blend premultiplies it,
/// without alpha; the last colour's table is kept, as a glow's triangles share one colour.
const std::uint32_t* PremultipliedRamp(unsigned r, unsigned g, unsigned b) {
    struct Ramp {
        std::uint32_t colour = 0xFFFFFFFFu; // none yet
        std::uint32_t by[256];
    };
    thread_local Ramp ramp;
    const std::uint32_t colour = Pack(0, r, g, b);
    if (ramp.colour != colour) {
        for (unsigned a = 0; a < 256; ++a) {
            ramp.by[a] = a < 255 ? Pack(0, r * a / 255u, g * a / 255u, b * a / 255u) : colour;
        }
        ramp.colour = colour;
    }
    return ramp.by;
}

/// PixelAlpha's source part of r, g, b at each alpha 0..255 (255: the colour itself); the last
/// colour's table is kept, as a fading outline's triangles share one colour.
const std::uint32_t* SourceRamp(unsigned r, unsigned g, unsigned b) {
    struct Ramp {
        std::uint32_t colour = 0; // alpha 0: none yet
        std::uint32_t by[256];
    };
    thread_local Ramp ramp;
    const std::uint32_t colour = Pack(255, r, g, b);
    if (ramp.colour != colour) {
        for (unsigned a = 0; a < 255; ++a) {
            ramp.by[a] = SourceShifted(Pack(a, r, g, b));
        }
        ramp.by[255] = colour;
        ramp.colour = colour;
    }
    return ramp.by;
}

/// One colour over the pixels lo..hi of a row, as the blend says.
inline void FillRun(std::uint32_t* out, std::int64_t lo, std::int64_t hi, std::uint32_t p,
                    TriangleBlend blend) {
    if (blend == TriangleBlend::None) {
        std::fill(out + lo, out + hi, p);
    } else if (blend == TriangleBlend::Blend) {
        // PixelAlpha with its source part worked out once for the run.
        const unsigned a = A(p);
        if (a == 255) {
            std::fill(out + lo, out + hi, p);
        } else if (a > 0) {
            const std::uint32_t source = SourceShifted(p);
            for (std::int64_t x = lo; x < hi; ++x) {
                out[x] = source + KeepShifted(out[x], 255u - a);
            }
        }
    } else {
        for (std::int64_t x = lo; x < hi; ++x) {
            out[x] = BlendGeneric(A(p), R(p), G(p), B(p), out[x], blend);
        }
    }
}

/// One edge's limit on a row: the pixels x (from the row's start) with w + x * step + bias >= 0
/// narrow [lo, hi).
inline void Narrow(std::int64_t w, std::int64_t step, std::int64_t bias, std::int64_t& lo, std::int64_t& hi) {
    std::int64_t k = w + bias;
    if (step == 0) {
        if (k < 0) {
            hi = lo;
        }
    } else if (step > 0) {
        lo = std::max(lo, -FloorDiv(k, step));
    } else {
        hi = std::min(hi, FloorDiv(k, -step) + 1);
    }
}

/// n / d (d > 0) at the start of a row and again after each step of `step`: the quotient and the
/// remainder move by the step's own, so no pixel divides. Equal to C's division for n >= 0.
struct RowStep {
    std::int64_t q, r, dq, dr, d, step;
    RowStep(std::int64_t n, std::int64_t step_, std::int64_t divisor)
        : q(FloorDiv(n, divisor)), r(n - q * divisor), dq(FloorDiv(step_, divisor)), dr(step_ - dq * divisor),
          d(divisor), step(step_) {}
    /// The quotient `q` at every step.
    static RowStep Constant(std::int64_t q) {
        RowStep s(0, 0, 1);
        s.q = q;
        return s;
    }
    bool Flat() const { return step == 0; }
    /// How many steps from here (this one included) keep the quotient; at most `most`.
    std::int64_t Steady(std::int64_t most) const {
        if (step == 0) {
            return most;
        }
        std::int64_t n = step > 0 ? (d - r - 1) / step + 1 : r / -step + 1;
        return std::min(most, n);
    }
    /// Moves `n` steps on.
    void Advance(std::int64_t n) {
        std::int64_t t = r + n * step;
        std::int64_t k = FloorDiv(t, d);
        q += k;
        r = t - k * d;
    }
    void Next() {
        q += dq;
        r += dr;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

/// Where a linear stretch of `src` pixels over `dst` samples: SDL's scaler's start and step in
/// 16.16 fixed point, and how many target pixels at each end clamp to the first or last pixel.
struct StretchAxis {
    std::int64_t start = 0;
    int step = 0, leftPad = 0, rightPad = 0;
    StretchAxis(int src, int dst) {
        step = static_cast<int>((static_cast<std::int64_t>(src) << 16) / dst);
        // The first target centre (0.5) in source units, rounded as the scaler rounds it, less 0.5.
        std::int64_t x0 = ((static_cast<std::int64_t>(step) * 0x8000 + 0x8000) >> 16) - 0x8000;
        start = x0;
        std::int64_t sum = x0;
        for (int i = 0; i < dst; ++i, sum += step) {
            if (sum < 0) {
                ++leftPad;
            } else if (static_cast<int>(static_cast<std::uint32_t>(sum) >> 16) > src - 2) {
                ++rightPad;
            }
        }
    }
};

constexpr int kStretchOne = 128; // the scaler's 7 bits of weight
inline int StretchFrac(std::int64_t fp) {
    return static_cast<int>(static_cast<std::uint32_t>(fp >> 9) & 127u);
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

void AddStretchedLinear(const SpanTarget& t, const std::uint32_t* source, int sourcePitch, int sourceW,
                        int sourceH, RectInt to) {
    if (to.w <= 0 || to.h <= 0 || sourceW <= 0 || sourceH <= 0) {
        return;
    }
    const StretchAxis ax(sourceW, to.w), ay(sourceH, to.h);
    // Columns: the left source pixel and the weight of the right one, the same for every row.
    std::vector<int> cols(static_cast<std::size_t>(to.w));
    std::vector<int> fracs(static_cast<std::size_t>(to.w));
    std::int64_t sumX = ax.start + static_cast<std::int64_t>(ax.leftPad) * ax.step;
    for (int x = 0; x < to.w; ++x) {
        std::size_t i = static_cast<std::size_t>(x);
        if (x < ax.leftPad) {
            cols[i] = 0, fracs[i] = 0;
        } else if (x >= to.w - ax.rightPad) {
            cols[i] = std::max(0, sourceW - 2), fracs[i] = sourceW > 1 ? kStretchOne : 0;
        } else {
            cols[i] = static_cast<int>(static_cast<std::uint32_t>(sumX) >> 16);
            fracs[i] = StretchFrac(sumX);
            sumX += ax.step;
        }
    }
    // One row blended between its two source rows: alpha and green, red and blue, in 32-bit lanes
    // (14 bits of weight times 8 bits never reach the next lane). One more entry, zero, past the end.
    std::vector<std::uint64_t> ag(static_cast<std::size_t>(sourceW) + 1),
        rb(static_cast<std::size_t>(sourceW) + 1);
    constexpr std::uint64_t kLanes = 0x000000FF000000FFull;
    auto lanes = [](std::uint32_t p, int shift) {
        return (static_cast<std::uint64_t>((p >> (shift + 16)) & 255u) << 32) | ((p >> shift) & 255u);
    };
    // The target pixels each source column starts (columns only grow along the row), so the parts
    // of a row between black source columns are passed over whole.
    std::vector<int> colStart(static_cast<std::size_t>(sourceW) + 1, to.w);
    for (int x = to.w - 1; x >= 0; --x) {
        colStart[static_cast<std::size_t>(cols[static_cast<std::size_t>(x)])] = x;
    }
    for (int c = sourceW - 1; c >= 0; --c) {
        colStart[static_cast<std::size_t>(c)] =
            std::min(colStart[static_cast<std::size_t>(c)], colStart[static_cast<std::size_t>(c) + 1]);
    }
    std::vector<unsigned char> lit(static_cast<std::size_t>(sourceW) + 1, 0);
#if defined(__SSE2__)
    // An opaque glow (as bloom makes it) adds its colours unscaled: four channels a pixel in one
    // register, the same products and shifts as below.
    bool opaque = true;
    for (int y = 0; y < sourceH && opaque; ++y) {
        const std::uint32_t* r = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        for (int x = 0; x < sourceW; ++x) {
            opaque = opaque && (r[x] >> 24) == 255u;
        }
    }
    // Per source column its row blend as four 16-bit channels (b, g, r, a), one more zero past the end.
    std::vector<std::uint64_t> blended(opaque ? static_cast<std::size_t>(sourceW) + 1 : 0, 0);
#endif
    std::int64_t sumY = ay.start;
    for (int i = 0; i < to.h; ++i, sumY += ay.step) {
        bool padded = i < ay.leftPad || i > to.h - 1 - ay.rightPad;
        int row = padded ? (i < ay.leftPad ? 0 : sourceH - 1)
                         : static_cast<int>(static_cast<std::uint32_t>(sumY) >> 16);
        const std::uint64_t fh0 = padded ? 0 : static_cast<std::uint64_t>(StretchFrac(sumY)),
                            fh1 = kStretchOne - fh0;
        const std::uint32_t* r0 = source + static_cast<std::ptrdiff_t>(row) * sourcePitch;
        const std::uint32_t* r1 = padded ? r0 : r0 + sourcePitch;
        std::uint32_t any = 0;
        for (int c = 0; c < sourceW; ++c) {
            const std::uint32_t colour = (r0[c] | r1[c]) & 0xFFFFFFu;
            any |= colour;
            lit[static_cast<std::size_t>(c)] = colour != 0;
            ag[static_cast<std::size_t>(c)] = lanes(r0[c], 8) * fh1 + lanes(r1[c], 8) * fh0;
            rb[static_cast<std::size_t>(c)] = lanes(r0[c], 0) * fh1 + lanes(r1[c], 0) * fh0;
        }
        if (any == 0) {
            continue; // a row of black glow adds nothing
        }
        std::uint32_t* out = t.pixels + static_cast<std::ptrdiff_t>(to.y + i) * t.pitch + to.x;
        // The target pixels x in [from, end) (their columns' glow is not all black).
        auto add = [&](int from, int end) {
#if defined(__SSE2__)
            if (opaque) {
                const __m128i keepColour = _mm_set1_epi32(0x00FFFFFF);
                for (int x = from; x < end; ++x) {
                    const auto c = static_cast<std::size_t>(cols[static_cast<std::size_t>(x)]);
                    // Pairs (left, right) of each channel times (w1, w0), summed: at most 255 * 128 * 128.
                    const __m128i pair = _mm_unpacklo_epi16(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&blended[c])),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&blended[c + 1])));
                    auto weighed = [&](int at) {
                        const int w0 = fracs[static_cast<std::size_t>(at)], w1 = kStretchOne - w0;
                        return _mm_srli_epi32(_mm_madd_epi16(pair, _mm_set1_epi32(w1 | (w0 << 16))), 14);
                    };
                    if (x + 3 < end && static_cast<std::size_t>(cols[static_cast<std::size_t>(x) + 3]) == c) {
                        // Four target pixels between the same two columns (a quarter-size glow): at once.
                        __m128i v = _mm_packus_epi16(_mm_packs_epi32(weighed(x), weighed(x + 1)),
                                                     _mm_packs_epi32(weighed(x + 2), weighed(x + 3)));
                        auto* at = reinterpret_cast<__m128i*>(out + x);
                        _mm_storeu_si128(at,
                                         _mm_adds_epu8(_mm_loadu_si128(at), _mm_and_si128(v, keepColour)));
                        x += 3;
                        continue;
                    }
                    __m128i v = weighed(x);
                    v = _mm_packs_epi32(v, v);
                    v = _mm_and_si128(_mm_packus_epi16(v, v), keepColour);
                    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(out[x]));
                    out[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(d, v)));
                }
                return;
            }
#endif
            for (int x = from; x < end; ++x) {
                const auto c = static_cast<std::size_t>(cols[static_cast<std::size_t>(x)]);
                std::uint64_t w0 = static_cast<std::uint64_t>(fracs[static_cast<std::size_t>(x)]),
                              w1 = kStretchOne - w0;
                // Both weights kept to the end (14 bits), as the scaler's SSE path does.
                std::uint64_t vag = ((ag[c] * w1 + ag[c + 1] * w0) >> 14) & kLanes;
                std::uint64_t vrb = ((rb[c] * w1 + rb[c + 1] * w0) >> 14) & kLanes;
                if ((vrb | (vag & 0xFFu)) == 0) {
                    continue; // nothing to add
                }
                auto sa = static_cast<unsigned>(vag >> 32), sg = static_cast<unsigned>(vag & 255u);
                auto sr = static_cast<unsigned>(vrb >> 32), sb = static_cast<unsigned>(vrb & 255u);
                out[x] = BlendGeneric(sa, sr, sg, sb, out[x], TriangleBlend::Add);
            }
        };
#if defined(__SSE2__)
        if (opaque) {
            for (int c = 0; c < sourceW; ++c) {
                const std::uint64_t vag = ag[static_cast<std::size_t>(c)],
                                    vrb = rb[static_cast<std::size_t>(c)];
                blended[static_cast<std::size_t>(c)] = (vrb & 0xFFFFu) | ((vag & 0xFFFFu) << 16) |
                                                       (((vrb >> 32) & 0xFFFFu) << 32) |
                                                       (((vag >> 32) & 0xFFFFu) << 48);
            }
        }
#endif
        // A target pixel blends its column with the next: runs of columns with glow on either side
        // are added whole, the black between them passed over.
        for (int c = 0; c < sourceW;) {
            auto near = [&](int k) {
                return lit[static_cast<std::size_t>(k)] || lit[static_cast<std::size_t>(k) + 1];
            };
            if (!near(c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < sourceW && near(end)) {
                ++end;
            }
            add(colStart[static_cast<std::size_t>(c)], colStart[static_cast<std::size_t>(end)]);
            c = end;
        }
    }
}

void FillTriangleSpans(const SpanTarget& t, const SpanVertex& a, const SpanVertex& b, const SpanVertex& c,
                       TriangleBlend blend, const SpanTexture* texture) {
    // Doubled coordinates put pixel centres on whole numbers, as SDL's one bit of fixed point does.
    const std::int64_t ax = 2 * std::int64_t{a.x}, ay = 2 * std::int64_t{a.y};
    const std::int64_t bx = 2 * std::int64_t{b.x}, by = 2 * std::int64_t{b.y};
    const std::int64_t cx = 2 * std::int64_t{c.x}, cy = 2 * std::int64_t{c.y};
    std::int64_t area = Cross(ax, ay, bx, by, cx, cy);
    if (area == 0) {
        return;
    }
    // The bounding box in whole pixels, cut to the clip.
    int x0 = std::max(std::min({a.x, b.x, c.x}), t.clip.x);
    int x1 = std::min(std::max({a.x, b.x, c.x}), t.clip.x + t.clip.w);
    int y0 = std::max(std::min({a.y, b.y, c.y}), t.clip.y);
    int y1 = std::min(std::max({a.y, b.y, c.y}), t.clip.y + t.clip.h);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const bool clockwise = area > 0;
    area = clockwise ? area : -area;
    const std::int64_t sign = clockwise ? 1 : -1;
    // Steps of the three edge functions per pixel along x and along y.
    const std::int64_t sx0 = sign * 2 * (by - cy), sx1 = sign * 2 * (cy - ay), sx2 = sign * 2 * (ay - by);
    const std::int64_t sy0 = sign * 2 * (cx - bx), sy1 = sign * 2 * (ax - cx), sy2 = sign * 2 * (bx - ax);
    const std::int64_t px = 2 * std::int64_t{x0} + 1, py = 2 * std::int64_t{y0} + 1;
    std::int64_t row0 = sign * Cross(bx, by, cx, cy, px, py);
    std::int64_t row1 = sign * Cross(cx, cy, ax, ay, px, py);
    std::int64_t row2 = sign * Cross(ax, ay, bx, by, px, py);
    const std::int64_t bias0 = TopLeft(bx, by, cx, cy, clockwise) ? 0 : -1;
    const std::int64_t bias1 = TopLeft(cx, cy, ax, ay, clockwise) ? 0 : -1;
    const std::int64_t bias2 = TopLeft(ax, ay, bx, by, clockwise) ? 0 : -1;

    const Color32 c0 = a.color, c1 = b.color, c2 = c.color;
    const bool uniform = c0 == c1 && c1 == c2;
    // A glow: one colour added with a fading alpha. Each alpha's premultiplied colour comes from a
    // table, so a pixel costs a look-up and a saturating add.
    const bool fading = !texture && !uniform && c0.r == c1.r && c1.r == c2.r && c0.g == c1.g &&
                        c1.g == c2.g && c0.b == c1.b && c1.b == c2.b;
    const bool fadingAdd = fading && blend == TriangleBlend::Add;
    const bool fadingBlend = fading && blend == TriangleBlend::Blend;
    const std::uint32_t* ramp = fadingAdd     ? PremultipliedRamp(c0.r, c0.g, c0.b)
                                : fadingBlend ? SourceRamp(c0.r, c0.g, c0.b)
                                              : nullptr;
    // Texels: the corners' texels, those on the far side of the texel box moved one in, as SDL does
    // so that the interpolation never reaches past the last texel it covers.
    std::int64_t u0 = a.u, u1 = b.u, u2 = c.u, v0 = a.v, v1 = b.v, v2 = c.v;
    bool modColor = false, modAlpha = false, rawTexels = false;
    if (texture) {
        std::int64_t uMin = std::min({u0, u1, u2}), uMax = std::max({u0, u1, u2});
        std::int64_t vMin = std::min({v0, v1, v2}), vMax = std::max({v0, v1, v2});
        for (std::int64_t* u : {&u0, &u1, &u2}) {
            *u -= uMax > uMin && *u == uMax ? 1 : 0;
        }
        for (std::int64_t* v : {&v0, &v1, &v2}) {
            *v -= vMax > vMin && *v == vMax ? 1 : 0;
        }
        modColor = (c0.r & c0.g & c0.b & c1.r & c1.g & c1.b & c2.r & c2.g & c2.b) != 255;
        modAlpha = (c0.a & c1.a & c2.a) != 255;
        rawTexels = blend == TriangleBlend::None && uniform && !modColor && !modAlpha;
    }
    // Blending an opaque colour replaces the target: the per-pixel alpha blend copies at alpha 255.
    if (!texture && blend == TriangleBlend::Blend && (c0.a & c1.a & c2.a) == 255) {
        blend = TriangleBlend::None;
    }
    auto spanOf = [blend](std::uint32_t* out, std::int64_t lo, std::int64_t hi, std::uint32_t p) {
        FillRun(out, lo, hi, p, blend);
    };

    for (int y = y0; y < y1; ++y, row0 += sy0, row1 += sy1, row2 += sy2) {
        std::int64_t lo = 0, hi = x1 - x0;
        Narrow(row0, sx0, bias0, lo, hi);
        Narrow(row1, sx1, bias1, lo, hi);
        Narrow(row2, sx2, bias2, lo, hi);
        if (lo >= hi) {
            continue;
        }
        std::uint32_t* out = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch + x0;
        if (!texture && uniform) {
            spanOf(out, lo, hi, Pack(c0.a, c0.r, c0.g, c0.b));
            continue;
        }
        // Colours and texels at the span's start, then stepped along it without dividing.
        const std::int64_t w0 = row0 + lo * sx0, w1 = row1 + lo * sx1, w2 = row2 + lo * sx2;
        auto along = [&](std::int64_t k0, std::int64_t k1, std::int64_t k2, std::int64_t k = 0) {
            return RowStep(w0 * k0 + w1 * k1 + w2 * k2 + k * area, sx0 * k0 + sx1 * k1 + sx2 * k2, area);
        };
        // A channel equal at the three corners is that value everywhere (the edge functions sum to
        // the area): a glow's colour, say, while only its alpha fades.
        auto channel = [&](std::uint8_t k0, std::uint8_t k1, std::uint8_t k2) {
            return k0 == k1 && k1 == k2 ? RowStep::Constant(k0) : along(k0, k1, k2);
        };
        RowStep kr = channel(c0.r, c1.r, c2.r), kg = channel(c0.g, c1.g, c2.g),
                kb = channel(c0.b, c1.b, c2.b), ka = channel(c0.a, c1.a, c2.a);
        if (fadingAdd) {
            for (std::int64_t x = lo; x < hi; ++x, ka.Next()) {
                out[x] = AddClamped(out[x], ramp[std::clamp<std::int64_t>(ka.q, 0, 255)]);
            }
            continue;
        }
        if (fadingBlend) {
            for (std::int64_t x = lo; x < hi; ++x, ka.Next()) {
                const auto alpha = static_cast<unsigned>(std::clamp<std::int64_t>(ka.q, 0, 255));
                if (alpha == 255) {
                    out[x] = ramp[255];
                } else if (alpha > 0) {
                    out[x] = ramp[alpha] + KeepShifted(out[x], 255u - alpha);
                }
            }
            continue;
        }
        if (!texture) {
            // Shaded colours change slowly along a row: each run of one colour is one span.
            // Where they change every pixel or two (a glow's edge), pixel by pixel is cheaper.
            for (std::int64_t x = lo; x < hi;) {
                std::int64_t run = kr.Steady(kg.Steady(kb.Steady(ka.Steady(hi - x))));
                if (run < 3) {
                    for (; x < hi; ++x, kr.Next(), kg.Next(), kb.Next(), ka.Next()) {
                        spanOf(out, x, x + 1,
                               Pack(static_cast<unsigned>(ka.q), static_cast<unsigned>(kr.q),
                                    static_cast<unsigned>(kg.q), static_cast<unsigned>(kb.q)));
                    }
                    break;
                }
                spanOf(out, x, x + run,
                       Pack(static_cast<unsigned>(ka.q), static_cast<unsigned>(kr.q),
                            static_cast<unsigned>(kg.q), static_cast<unsigned>(kb.q)));
                x += run;
                if (x < hi) {
                    kr.Advance(run);
                    kg.Advance(run);
                    kb.Advance(run);
                    ka.Advance(run);
                }
            }
            continue;
        }
        RowStep su = along(u0 - u2, u1 - u2, 0, u2), sv = along(v0 - v2, v1 - v2, 0, v2);
        for (std::int64_t x = lo; x < hi;
             ++x, kr.Next(), kg.Next(), kb.Next(), ka.Next(), su.Next(), sv.Next()) {
            std::int64_t u = std::clamp<std::int64_t>(su.q, 0, texture->width - 1);
            std::int64_t v = std::clamp<std::int64_t>(sv.q, 0, texture->height - 1);
            std::uint32_t s = texture->pixels[v * texture->pitch + u];
            if (rawTexels) {
                out[x] = s;
                continue;
            }
            unsigned sa = A(s), sr = R(s), sg = G(s), sb = B(s);
            if (modColor) {
                sr = sr * static_cast<unsigned>(kr.q) / 255u;
                sg = sg * static_cast<unsigned>(kg.q) / 255u;
                sb = sb * static_cast<unsigned>(kb.q) / 255u;
            }
            if (modAlpha) {
                sa = sa * static_cast<unsigned>(ka.q) / 255u;
            }
            out[x] = BlendGeneric(sa, sr, sg, sb, out[x], blend);
        }
    }
}

namespace {

/// A polygon edge that is not flat, top corner first, in doubled coordinates, and the first pixel
/// at or right of its crossing of the current row (stepped row by row without dividing).
struct PolygonEdge {
    int top = 0, bottom = 0; // pixel rows y it crosses: top <= y < bottom
    std::int64_t x = 0, y = 0, dx = 0, dy = 0;
    RowStep first{0, 0, 1};
};

} // namespace

void FillPolygonSpans(const SpanTarget& t, std::span<const SpanVertex> ring, Color32 top, int topY,
                      Color32 bottom, int bottomY, TriangleBlend blend) {
    const std::size_t n = ring.size();
    if (n < 3 || t.clip.w <= 0 || t.clip.h <= 0) {
        return;
    }
    // Doubled coordinates: corners on even numbers, pixel centres on odd ones, so no centre ever
    // lies on a corner's row, and a centre on an edge is covered on left edges only (top-left rule).
    std::vector<PolygonEdge> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const SpanVertex& a = ring[i];
        const SpanVertex& b = ring[(i + 1) % n];
        if (a.y == b.y) {
            continue; // a flat edge crosses no centre row
        }
        const bool down = b.y > a.y;
        const SpanVertex& u = down ? a : b;
        const SpanVertex& w = down ? b : a;
        PolygonEdge e;
        e.top = u.y;
        e.bottom = w.y;
        e.x = 2 * std::int64_t{u.x};
        e.y = 2 * std::int64_t{u.y};
        e.dx = 2 * (std::int64_t{w.x} - u.x);
        e.dy = 2 * (std::int64_t{w.y} - u.y);
        edges.push_back(e);
    }
    int rowsTop = t.clip.y + t.clip.h, rowsBottom = t.clip.y;
    for (const PolygonEdge& e : edges) {
        rowsTop = std::min(rowsTop, e.top);
        rowsBottom = std::max(rowsBottom, e.bottom);
    }
    const int first = std::max(t.clip.y, rowsTop), last = std::min(t.clip.y + t.clip.h, rowsBottom);
    if (first >= last) {
        return;
    }
    std::sort(edges.begin(), edges.end(),
              [](const PolygonEdge& a, const PolygonEdge& b) { return a.top < b.top; });
    // An edge crosses row y's centre (2y + 1) at x + (2y + 1 - y) * dx / dy; the first pixel whose
    // centre lies at or right of it is ceil((crossing - 1) / 2) = -floor((dy - N) / (2 dy)) with
    // N = x * dy + (2y + 1 - y) * dx.
    auto start = [](PolygonEdge& e, int row) {
        std::int64_t num = e.x * e.dy + (2 * std::int64_t{row} + 1 - e.y) * e.dx;
        e.first = RowStep(e.dy - num, -2 * e.dx, 2 * e.dy);
    };
    const std::int64_t span = 2 * (std::int64_t{bottomY} - topY);
    const unsigned ct[4] = {top.a, top.r, top.g, top.b}, cb[4] = {bottom.a, bottom.r, bottom.g, bottom.b};
    const bool flat = span <= 0 || top == bottom;
    std::vector<PolygonEdge*> active;
    std::vector<std::int64_t> crossings;
    std::size_t next = 0;
    const std::int64_t clipL = t.clip.x, clipR = std::int64_t{t.clip.x} + t.clip.w;
    for (int y = first; y < last; ++y) {
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [y](const PolygonEdge* e) { return e->bottom <= y; }),
                     active.end());
        for (; next < edges.size() && edges[next].top <= y; ++next) {
            if (edges[next].bottom > y) {
                start(edges[next], y);
                active.push_back(&edges[next]);
            }
        }
        crossings.clear();
        for (PolygonEdge* e : active) {
            crossings.push_back(-e->first.q);
            e->first.Next();
        }
        std::sort(crossings.begin(), crossings.end());
        std::uint32_t colour = Pack(top.a, top.r, top.g, top.b);
        if (!flat) {
            const std::int64_t k =
                std::clamp<std::int64_t>(2 * std::int64_t{y} + 1 - 2 * std::int64_t{topY}, 0, span);
            unsigned c[4];
            for (int i = 0; i < 4; ++i) {
                c[i] = static_cast<unsigned>((ct[i] * (span - k) + cb[i] * k) / span);
            }
            colour = Pack(c[0], c[1], c[2], c[3]);
        }
        // An opaque colour blended replaces the target.
        const TriangleBlend rowBlend =
            blend == TriangleBlend::Blend && (colour >> 24) == 255 ? TriangleBlend::None : blend;
        std::uint32_t* out = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        // Inside between the first and second crossing, the third and fourth, and so on.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const std::int64_t lo = std::max(crossings[i], clipL), hi = std::min(crossings[i + 1], clipR);
            if (lo < hi) {
                FillRun(out, lo, hi, colour, rowBlend);
            }
        }
    }
}

} // namespace engine
