#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {
class FieldVisitor;
}

namespace OrvelBasic::AD {

/// A filled rectangle with round corners for the ad views: the colour, or with `gradient` a
/// vertical gradient from the colour (bottom) to topColor (top), and a soft edge `softness` canvas units wide
/// that fades out (at least one screen pixel, so edges do not look jagged). With a large softness and a dark
/// colour it is a drop shadow.
class AdRoundedRect : public engine::Graphic {
    ENGINE_COMPONENT(AdRoundedRect)

public:
    AdRoundedRect() = default;
    /// Copies the authored fields.
    AdRoundedRect(const AdRoundedRect& other) = default;

    /// Corner radius in canvas units (clamped to half the shorter side).
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    /// Width of the fading edge in canvas units (0: one screen pixel).
    float softness() const { return m_softness; }
    void SetSoftness(float softness);
    /// The colour of the top edge, used with `gradient`.
    engine::Color topColor() const { return m_topColor; }
    bool gradient() const { return m_gradient; }
    /// Turns the vertical gradient on towards `top`.
    void SetGradient(engine::Color top);
    /// Back to one colour.
    void ClearGradient();

    /// Graphic's fields, then radius, softness, gradient, topColor.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnPopulateMesh(std::vector<engine::UIVertex>& vertices) override;

private:
    float m_radius = 16;
    float m_softness = 0;
    bool m_gradient = false;
    engine::Color m_topColor = engine::Color::White();
};

} // namespace OrvelBasic::AD
