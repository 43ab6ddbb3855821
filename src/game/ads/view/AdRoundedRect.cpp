#include "game/ads/view/AdRoundedRect.h"

#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace OrvelBasic::AD {

void AdRoundedRect::SetRadius(float radius) {
    // Only the lower bound is applied here; the upper one depends on the rectangle and is applied
    // when the mesh is built.
    m_radius = std::max(0.0f, radius);
    SetVerticesDirty();
}

void AdRoundedRect::SetSoftness(float softness) {
    m_softness = std::max(0.0f, softness);
    SetVerticesDirty();
}

void AdRoundedRect::SetGradient(engine::Color top) {
    m_gradient = true;
    m_topColor = top;
    SetVerticesDirty();
}

void AdRoundedRect::ClearGradient() {
    m_gradient = false;
    SetVerticesDirty();
}

void AdRoundedRect::VisitFields(engine::FieldVisitor& v) {
    Graphic::VisitFields(v);
    engine::Field(v, "radius", m_radius);
    engine::Field(v, "softness", m_softness);
    engine::Field(v, "gradient", m_gradient);
    engine::Field(v, "topColor", m_topColor);
}

void AdRoundedRect::OnPopulateMesh(std::vector<engine::UIVertex>& out) {
    engine::RectTransform* rt = rectTransform();
    if (!rt) {
        return;
    }
    const engine::Rect r = rt->rect();
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    const float pixel = 1.0f / std::max(1e-4f, CanvasScale());
    const float feather = std::max(m_softness, pixel);
    // The solid part sits half a feather inside the rectangle, the fade reaches half outside, so
    // the shape keeps its size whatever the softness.
    const float inset = feather * 0.5f;
    const float w = r.w - 2 * inset, h = r.h - 2 * inset;
    if (w <= 0 || h <= 0) {
        return;
    }
    const float radius = std::clamp(m_radius - inset, 0.0f, std::min(w, h) * 0.5f);
    const engine::Vec2 lo{r.x + inset, r.y + inset};
    const engine::Vec2 hi{lo.x + w, lo.y + h};
    const engine::Color bottom = color();
    const engine::Color top = m_gradient ? m_topColor : bottom;
    auto colourAt = [&](float y, float alpha) {
        const float t = std::clamp((y - r.y) / r.h, 0.0f, 1.0f);
        engine::Color c = engine::Color::Lerp(bottom, top, t);
        c.a *= alpha;
        return engine::Color32::From(c);
    };

    // Corner centres, counter-clockwise from the lower right; each corner sweeps a quarter turn.
    const engine::Vec2 centres[4] = {{hi.x - radius, lo.y + radius},
                                     {hi.x - radius, hi.y - radius},
                                     {lo.x + radius, hi.y - radius},
                                     {lo.x + radius, lo.y + radius}};
    const float pixelsRadius = (radius + feather) / pixel;
    const int steps = std::clamp(static_cast<int>(std::ceil(pixelsRadius / 3.0f)), 2, 24);
    std::vector<engine::Vec2> centre, dir;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i <= steps; ++i) {
            const float a =
                (-0.5f + c * 0.5f + 0.5f * static_cast<float>(i) / steps) * std::numbers::pi_v<float>;
            centre.push_back(centres[c]);
            dir.push_back({std::cos(a), std::sin(a)});
        }
    }
    const std::size_t n = centre.size();
    auto vertex = [&](engine::Vec2 p, float alpha) {
        return engine::UIVertex{{p.x, p.y, 0}, colourAt(p.y, alpha), {0.5f, 0.5f}};
    };
    std::vector<engine::Vec2> outline(n);
    for (std::size_t i = 0; i < n; ++i) {
        outline[i] = {centre[i].x + dir[i].x * radius, centre[i].y + dir[i].y * radius};
    }
    // One colour: the solid part is cut across, top to bottom down both sides of the outline, so a
    // row of the picture meets a triangle or two rather than every slice of a fan from the middle.
    // A gradient keeps the fan: its middle corner sets the colours the way they have always been.
    const engine::Vec2 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    std::size_t highest = 0, lowest = 0;
    for (std::size_t i = 1; i < n; ++i) {
        highest = outline[i].y < outline[highest].y ? i : highest;
        lowest = outline[i].y > outline[lowest].y ? i : lowest;
    }
    std::vector<std::size_t> across; // three outline indices a triangle
    for (std::size_t a = highest, b = highest; !m_gradient && (a != lowest || b != lowest);) {
        const std::size_t na = (a + 1) % n, nb = (b + n - 1) % n;
        const bool takeA = b == lowest || (a != lowest && outline[na].y <= outline[nb].y);
        const std::size_t next = takeA ? na : nb;
        if (a != b && next != a && next != b) {
            across.insert(across.end(), {a, b, next});
        }
        (takeA ? a : b) = next;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const engine::Vec2 a = outline[i], b = outline[j];
        const engine::Vec2 ao{a.x + dir[i].x * feather, a.y + dir[i].y * feather};
        const engine::Vec2 bo{b.x + dir[j].x * feather, b.y + dir[j].y * feather};
        // A band triangle between two solid ones keeps any two solid ones from making an upright
        // rectangle, which would be filled with a rounding of its own.
        if (m_gradient) {
            out.push_back(vertex(mid, 1));
            out.push_back(vertex(a, 1));
            out.push_back(vertex(b, 1));
        } else if (i * 3 < across.size()) {
            for (std::size_t k = 0; k < 3; ++k) {
                out.push_back(vertex(outline[across[i * 3 + k]], 1));
            }
        }
        // The fading band outside this edge.
        out.push_back(vertex(a, 1));
        out.push_back(vertex(ao, 0));
        out.push_back(vertex(bo, 0));
        out.push_back(vertex(a, 1));
        out.push_back(vertex(bo, 0));
        out.push_back(vertex(b, 1));
    }
}

} // namespace OrvelBasic::AD
