#pragma once

#include "engine/core/Math.h"

#include <algorithm>
#include <cstdint>

namespace engine {

/// A rectangle in pixels or world units: x, y is the corner with the smallest coordinates
/// (the top-left one in screen space, where y grows downwards).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float Right() const { return x + w; }
    constexpr float Bottom() const { return y + h; }
    constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    /// The common part of two rectangles (zero size when they do not meet).
    static Rect Intersect(const Rect& a, const Rect& b) {
        float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
        float r = std::min(a.Right(), b.Right()), btm = std::min(a.Bottom(), b.Bottom());
        return {l, t, std::max(0.0f, r - l), std::max(0.0f, btm - t)};
    }
    /// Serialised as x, y, width, height (a template so this header needs no field machinery).
    template <class Visitor>
    void VisitFields(Visitor& v) {
        Field(v, "x", x);
        Field(v, "y", y);
        Field(v, "width", w);
        Field(v, "height", h);
    }
};

/// A rectangle of whole pixels, x, y at the top-left corner.
struct RectInt {
    int x = 0, y = 0, w = 0, h = 0;

    constexpr RectInt() = default;
    constexpr RectInt(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr bool operator==(const RectInt&) const = default;
    constexpr Rect ToRect() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    }
};

/// A colour of four 8-bit channels, the form vertices carry to the renderer.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr bool operator==(const Color32&) const = default;
    /// Rounds and clamps each channel of `c` (0..1) to 0..255.
    static constexpr Color32 From(Color c) {
        auto q = [](float v) {
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    constexpr Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

/// Channel-wise product of two colours (tinting).
constexpr Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

} // namespace engine
