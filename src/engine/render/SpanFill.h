#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

#include <cstdint>
#include <span>

namespace engine {

/// A 32-bit ARGB8888 picture in main memory drawn into directly, with the clip rectangle that
/// limits every span (already inside the picture).
struct SpanTarget {
    std::uint32_t* pixels = nullptr;
    int pitch = 0; ///< pixels from one row to the next
    int width = 0, height = 0;
    RectInt clip;
};

/// How a span's source pixels combine with the target. The arithmetic is that of SDL's software
/// blitters for the same case, so a rectangle drawn here looks exactly as SDL would draw it.
enum class SpanMode : std::uint8_t {
    Copy,          ///< the source replaces the target, alpha included
    ModulateCopy,  ///< source times the colour replaces the target
    PixelAlpha,    ///< blended by the source's own alpha, no colour (SDL's per-pixel alpha blitter)
    ModulateBlend, ///< source times the colour, blended by the resulting alpha
};

/// The colour a span multiplies its source with, and which of its parts apply.
struct SpanColor {
    Color32 color;
    bool modulateColor = false; ///< r, g, b are not all 255
    bool modulateAlpha = false; ///< a is not 255

    static SpanColor Of(Color32 c) { return {c, (c.r & c.g & c.b) != 255, c.a != 255}; }
    bool Any() const { return modulateColor || modulateAlpha; }
};

/// Fills `rect` (target pixels, cut to the clip) with one source pixel `argb` drawn as `mode`
/// says with `color`.
void FillSpans(const SpanTarget& target, RectInt rect, std::uint32_t argb, SpanMode mode, SpanColor color);

/// An untextured rectangle blended over the target as SDL's blended rectangle fill does
/// (colour premultiplied by its alpha); `rect` is cut to the clip.
void BlendFillSpans(const SpanTarget& target, RectInt rect, Color32 color);

/// Copies the `source` pixels (ARGB8888, `sourcePitch` pixels a row, `sourceW` x `sourceH`) of
/// `from` 1:1 to `to` (same size), cut to the source picture and the target's clip as SDL's
/// unscaled blit cuts them, drawing each pixel as `mode` says with `color`.
void BlitSpans(const SpanTarget& target, const std::uint32_t* source, int sourcePitch, int sourceW,
               int sourceH, RectInt from, RectInt to, SpanMode mode, SpanColor color);

/// Stretches the `sourceW` x `sourceH` ARGB8888 picture `source` (`sourcePitch` pixels a row) over
/// `to` with bilinear filtering and adds it to the target (colours added and cut at 255, the
/// target's alpha kept), as SDL's linear scaler into a scratch picture and its additive blit
/// would; `to` must lie inside the clip.
void AddStretchedLinear(const SpanTarget& target, const std::uint32_t* source, int sourcePitch, int sourceW,
                        int sourceH, RectInt to);

/// How a triangle's pixels combine with the target, as SDL's blend modes of the same names.
enum class TriangleBlend : std::uint8_t { None, Blend, Add, Mod };

/// One corner of a triangle as SDL's software renderer takes it: whole target pixels (positions
/// cut toward zero), its colour, and for a textured triangle whole texels (uv times the size, cut).
struct SpanVertex {
    int x = 0, y = 0;
    Color32 color;
    int u = 0, v = 0;
};

/// An ARGB8888 picture a triangle samples (nearest texel).
struct SpanTexture {
    const std::uint32_t* pixels = nullptr;
    int pitch = 0; ///< pixels from one row to the next
    int width = 0, height = 0;
};

/// Draws the triangle `a` `b` `c` (colours interpolated, textured when `texture` is not null) into
/// the target, cut to the clip. Coverage (pixel centres, top-left rule), interpolation and
/// blending are those of SDL's software triangle filler, so the pixels match it; each row is
/// walked only across the span the triangle covers.
void FillTriangleSpans(const SpanTarget& target, const SpanVertex& a, const SpanVertex& b,
                       const SpanVertex& c, TriangleBlend blend, const SpanTexture* texture);

/// Fills the simple polygon `ring` (corners in whole target pixels, as SDL cuts them; colours and
/// texels unused) row by row, cut to the clip. It covers the pixels a triangulation of it drawn
/// by FillTriangleSpans covers (pixel centres, top-left rule), at the cost of a few crossings a
/// row instead of every triangle a row passes through. Each row has one colour: `top` at pixel
/// row `topY`, moving linearly to `bottom` at `bottomY` (a vertical gradient).
void FillPolygonSpans(const SpanTarget& target, std::span<const SpanVertex> ring, Color32 top, int topY,
                      Color32 bottom, int bottomY, TriangleBlend blend);

} // namespace engine
