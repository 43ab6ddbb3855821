#pragma once

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

namespace engine {

/// A rectangle of `size` centred on `offset` (local units), optionally with corners rounded by
/// `edgeRadius`, which grows the box outward.
class BoxCollider2D : public Collider2D {
    ENGINE_COMPONENT(BoxCollider2D)

public:
    BoxCollider2D() = default;

    /// Width and height in local units ((1, 1) at first).
    Vec2 size() const { return m_size; }
    /// Width and height in local units; a box without area is left out of the world (logged).
    void SetSize(Vec2 size);
    /// Corner rounding in local units (0 at first).
    float edgeRadius() const { return m_edgeRadius; }
    /// Rounding of the corners in local units (>= 0).
    void SetEdgeRadius(float radius);

    /// Lists the collider fields, size and edgeRadius.
    void VisitFields(FieldVisitor& v) override;

protected:
    void BuildShapes(detail::ShapeBuilder& builder) const override;

private:
    Vec2 m_size{1, 1};
    float m_edgeRadius = 0;
};

} // namespace engine
