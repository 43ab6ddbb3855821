#pragma once

#include "engine/ui/Graphic.h"

namespace engine {
class FieldVisitor;
}

namespace OrvelBasic::AD {

/// A ring inside the element's rectangle (the largest circle that fits), `thickness` canvas
/// units wide, drawn for `fillAmount` (0..1) of its turn clockwise from the top: the count-down
/// dial of the ad views. Its edges fade over one screen pixel.
class AdRing : public engine::Graphic {
    ENGINE_COMPONENT(AdRing)

public:
    AdRing() = default;
    /// Copies the authored fields.
    AdRing(const AdRing& other) = default;

    /// Ring width in canvas units (at most the radius: a full disc).
    float thickness() const { return m_thickness; }
    void SetThickness(float thickness);
    /// Part of the turn drawn, 0..1 (clamped).
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

    /// Graphic's fields, then thickness, fillAmount.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void OnPopulateMesh(std::vector<engine::UIVertex>& vertices) override;

private:
    float m_thickness = 8;
    float m_fillAmount = 1;
};

} // namespace OrvelBasic::AD
