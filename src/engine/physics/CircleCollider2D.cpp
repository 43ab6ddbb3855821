/*
 * Gives the physics world one circle built from the offset and radius, and narrows the base
 * class's test for when a changed frame needs new shapes.
 */
#include "engine/physics/CircleCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/physics/ShapeBuilder.h"

#include <cmath>
#include <string>

namespace engine {

void CircleCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    Field(v, "radius", m_radius);
}

void CircleCollider2D::SetRadius(float radius) {
    if (!std::isfinite(radius) || radius <= 0) {
        Log::Error("physics: circle radius " + std::to_string(radius) + " of " + name() +
                   " is not a number > 0; ignored");
        return;
    }
    m_radius = radius;
    GeometryChanged();
}

void CircleCollider2D::BuildShapes(detail::ShapeBuilder& builder) const {
    builder.AddCircle(offset(), m_radius);
}

// Compares the mapped centre and radius, not the frame's angle. With offset (0, 0) a turn leaves
// both alone and the fixture stays; with an offset of (1, 0) the same turn moves the centre, so it
// must be rebuilt.
bool CircleCollider2D::ShapeDiffers(const detail::ColliderFrame& a, const detail::ColliderFrame& b) const {
    constexpr float kTolerance = 1e-5f;
    Vec2 ca = a.Map(offset());
    Vec2 cb = b.Map(offset());
    return std::fabs(ca.x - cb.x) > kTolerance || std::fabs(ca.y - cb.y) > kTolerance ||
           std::fabs(a.MapLength(m_radius) - b.MapLength(m_radius)) > kTolerance;
}

} // namespace engine
