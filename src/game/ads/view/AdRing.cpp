/*
 * Builds the mesh of a partly filled ring from short straight segments. The setters and the
 * serialized fields only hold the shape; OnPopulateMesh reads them with the current rectangle and
 * canvas scale when the mesh is rebuilt, which the setters request by marking the vertices dirty.
 */
#include "game/ads/view/AdRing.h"

#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace OrvelBasic::AD {

void AdRing::SetThickness(float thickness) {
    m_thickness = std::max(0.0f, thickness);
    SetVerticesDirty();
}

void AdRing::SetFillAmount(float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    // A caller may set the amount every frame; an unchanged value costs no rebuild.
    if (amount != m_fillAmount) {
        m_fillAmount = amount;
        SetVerticesDirty();
    }
}

void AdRing::VisitFields(engine::FieldVisitor& v) {
    Graphic::VisitFields(v);
    engine::Field(v, "thickness", m_thickness);
    engine::Field(v, "fillAmount", m_fillAmount);
}

void AdRing::OnPopulateMesh(std::vector<engine::UIVertex>& out) {
    engine::RectTransform* rt = rectTransform();
    if (!rt || m_fillAmount <= 0) {
        return;
    }
    const engine::Rect r = rt->rect();
    const float pixel = 1.0f / std::max(1e-4f, CanvasScale());
    const float outer = std::min(r.w, r.h) * 0.5f - pixel * 0.5f;
    if (outer <= 0) {
        return;
    }
    // The solid band is one pixel narrower than the thickness, since each fade adds half a pixel
    // of visible width. At scale 1, a 108 unit square with thickness 8 gives outer 53.5 and inner
    // 46.5.
    const float inner = std::max(0.0f, outer - m_thickness + pixel);
    const engine::Vec2 c = r.Center();
    const engine::Color32 solid = engine::Color32::From(color());
    engine::Color faded = color();
    faded.a = 0;
    const engine::Color32 clear = engine::Color32::From(faded);
    const float sweep = m_fillAmount * 2 * std::numbers::pi_v<float>;
    // Aims at arcs of about six screen pixels: a full turn at radius 53.5 and scale 1 takes 57
    // steps.
    const int steps = std::clamp(static_cast<int>(std::ceil(outer / pixel * sweep / 6.0f)), 3, 256);
    auto at = [&](float angle, float radius) {
        // Clockwise on screen from the top: y is up in local space.
        return engine::Vec3{c.x + std::sin(angle) * radius, c.y + std::cos(angle) * radius, 0};
    };
    auto quad = [&](float a0, float a1, float r0, float r1, engine::Color32 c0, engine::Color32 c1) {
        const engine::UIVertex p00{at(a0, r0), c0, {0.5f, 0.5f}}, p01{at(a0, r1), c1, {0.5f, 0.5f}};
        const engine::UIVertex p10{at(a1, r0), c0, {0.5f, 0.5f}}, p11{at(a1, r1), c1, {0.5f, 0.5f}};
        out.insert(out.end(), {p00, p01, p11, p00, p11, p10});
    };
    for (int i = 0; i < steps; ++i) {
        const float a0 = sweep * static_cast<float>(i) / steps;
        const float a1 = sweep * static_cast<float>(i + 1) / steps;
        quad(a0, a1, inner, outer, solid, solid);
        quad(a0, a1, outer, outer + pixel, solid, clear);
        // A hole of a pixel or less gets no inner fade, whose inner radius would reach zero or
        // below.
        if (inner > pixel) {
            quad(a0, a1, inner - pixel, inner, clear, solid);
        }
    }
}

} // namespace OrvelBasic::AD
