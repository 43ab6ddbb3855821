/*
 * Builds a rounded rectangle as a fan of solid triangles around its middle, with a band fading to
 * transparent outside it. The setters store the shape and mark the vertices dirty; OnPopulateMesh
 * then derives everything from the rectangle, the canvas scale and the colours, so a resize needs
 * no change to the stored values.
 */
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
    // Radius 68 with softness 56 gives an inset of 28 and a solid radius of 40. The fade ends at
    // radius 96, so its middle lies on the requested 68.
    const float radius = std::clamp(m_radius - inset, 0.0f, std::min(w, h) * 0.5f);
    const engine::Vec2 lo{r.x + inset, r.y + inset};
    const engine::Vec2 hi{lo.x + w, lo.y + h};
    const engine::Color bottom = color();
    const engine::Color top = m_gradient ? m_topColor : bottom;
    auto colourAt = [&](float y, float alpha) {
        // Vertices of the fading band can lie outside the rectangle, so the height is clamped to
        // keep them at the end colours.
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
    // Segments are about three screen pixels long at the outer edge. Radius 54 without softness at
    // scale 1 gives 19 steps a corner, hence 80 outline points and 720 vertices.
    const int steps = std::clamp(static_cast<int>(std::ceil(pixelsRadius / 3.0f)), 2, 24);
    std::vector<engine::Vec2> centre, dir;
    for (int c = 0; c < 4; ++c) {
        // Both ends of each quarter turn are included. The last point of one corner and the first
        // of the next share a direction but not a centre, so joining them draws the straight side.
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
    const engine::Vec2 mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
    for (std::size_t i = 0; i < n; ++i) {
        // The last point joins the first, which closes the outline.
        const std::size_t j = (i + 1) % n;
        const engine::Vec2 a{centre[i].x + dir[i].x * radius, centre[i].y + dir[i].y * radius};
        const engine::Vec2 b{centre[j].x + dir[j].x * radius, centre[j].y + dir[j].y * radius};
        const engine::Vec2 ao{a.x + dir[i].x * feather, a.y + dir[i].y * feather};
        const engine::Vec2 bo{b.x + dir[j].x * feather, b.y + dir[j].y * feather};
        out.push_back(vertex(mid, 1));
        out.push_back(vertex(a, 1));
        out.push_back(vertex(b, 1));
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
