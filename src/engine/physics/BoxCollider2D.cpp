/*
 * Turns an authored size, offset and edge radius into one convex four-cornered shape for the
 * physics world. The setters refuse numbers they can't use and keep the old value; an accepted one
 * ends in GeometryChanged, through which the base class calls BuildShapes again.
 */
#include "engine/physics/BoxCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/physics/ShapeBuilder.h"

#include <array>
#include <cmath>
#include <string>

namespace engine {

void BoxCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    Field(v, "size", m_size);
    Field(v, "edgeRadius", m_edgeRadius);
}

void BoxCollider2D::SetSize(Vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y)) {
        Log::Error("physics: box size of " + name() + " is not a finite number; ignored");
        return;
    }
    m_size = size;
    GeometryChanged();
}

void BoxCollider2D::SetEdgeRadius(float radius) {
    if (!std::isfinite(radius) || radius < 0) {
        Log::Error("physics: edge radius " + std::to_string(radius) + " of " + name() +
                   " is not a number >= 0; ignored");
        return;
    }
    m_edgeRadius = radius;
    GeometryChanged();
}

void BoxCollider2D::BuildShapes(detail::ShapeBuilder& builder) const {
    Vec2 h = m_size * 0.5f;
    Vec2 o = offset();
    // Half sizes around the offset: size (2, 1) at offset (3, 0) gives (2, -0.5), (4, -0.5), (4,
    // 0.5), (2, 0.5).
    std::array<Vec2, 4> corners{Vec2{o.x - h.x, o.y - h.y}, Vec2{o.x + h.x, o.y - h.y},
                                Vec2{o.x + h.x, o.y + h.y}, Vec2{o.x - h.x, o.y + h.y}};
    builder.AddConvex(corners, builder.frame().MapLength(std::max(0.0f, m_edgeRadius)));
}

} // namespace engine
