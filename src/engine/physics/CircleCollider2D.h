#pragma once

#include "engine/physics/Collider2D.h"

namespace engine {

/// A circle of `radius` (local units, scaled by the larger of the object's x and y scale)
/// centred on `offset`.
class CircleCollider2D : public Collider2D {
    ENGINE_COMPONENT(CircleCollider2D)

public:
    CircleCollider2D() = default;

    /// Radius in local units (0.5 at first).
    float radius() const { return m_radius; }
    /// Radius in local units (> 0); a circle too small to simulate is left out (logged).
    void SetRadius(float radius);

    /// Lists the collider fields and radius.
    void VisitFields(FieldVisitor& v) override;

protected:
    void BuildShapes(detail::ShapeBuilder& builder) const override;
    /// A circle is the same however it is turned: a spinning wheel keeps its shape.
    bool ShapeDiffers(const detail::ColliderFrame& a, const detail::ColliderFrame& b) const override;

private:
    float m_radius = 0.5f;
};

} // namespace engine
