#pragma once

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

#include <vector>

namespace engine {

/// A closed outline of points (local units, either winding, concave allowed), shifted by
/// `offset`. Box2D takes convex pieces of at most 8 corners, so the outline is cut into such
/// pieces; one collider still makes one contact with anything it touches.
class PolygonCollider2D : public Collider2D {
    ENGINE_COMPONENT(PolygonCollider2D)

public:
    PolygonCollider2D() = default;

    /// The outline in local units (a unit square at first).
    const std::vector<Vec2>& points() const { return m_points; }
    /// The outline; at most 1024 points. An outline that crosses itself keeps the part that can be
    /// cut (logged).
    void SetPoints(std::vector<Vec2> points);

    /// Lists the collider fields and points.
    void VisitFields(FieldVisitor& v) override;

protected:
    void BuildShapes(detail::ShapeBuilder& builder) const override;

private:
    std::vector<Vec2> m_points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

} // namespace engine
