#pragma once

#include "engine/core/Math.h"
#include "engine/physics/Collider2D.h"

#include <vector>

namespace engine {

/// An open chain of segments through `points` (local units), shifted by `offset`: a track
/// surface. It collides on both sides and bodies slide over its joints without catching.
/// Points closer together than Box2D's linear slop (0.005 units) are merged.
class EdgeCollider2D : public Collider2D {
    ENGINE_COMPONENT(EdgeCollider2D)

public:
    EdgeCollider2D() = default;

    /// The chain in local units ((-0.5, 0) to (0.5, 0) at first).
    const std::vector<Vec2>& points() const { return m_points; }
    /// At least two distinct points, at most 65536 (else the edge is left out, logged).
    void SetPoints(std::vector<Vec2> points);
    /// Number of points and of segments between them.
    int pointCount() const { return static_cast<int>(m_points.size()); }
    int edgeCount() const { return m_points.size() < 2 ? 0 : static_cast<int>(m_points.size()) - 1; }
    /// Thickness around the segments in local units (0 at first).
    float edgeRadius() const { return m_edgeRadius; }
    /// Thickness around the segments in local units (>= 0).
    void SetEdgeRadius(float radius);

    /// Lists the collider fields, points and edgeRadius.
    void VisitFields(FieldVisitor& v) override;

protected:
    void BuildShapes(detail::ShapeBuilder& builder) const override;

private:
    std::vector<Vec2> m_points{{-0.5f, 0.0f}, {0.5f, 0.0f}};
    float m_edgeRadius = 0;
};

} // namespace engine
