/*
 * Holds an outline in local units and gives the shape builder a copy moved by the collider's
 * offset.
 */
#include "engine/physics/PolygonCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/physics/ShapeBuilder.h"

#include <utility>

namespace engine {

void PolygonCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    Field(v, "points", m_points);
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    m_points = std::move(points);
    GeometryChanged();
}

void PolygonCollider2D::BuildShapes(detail::ShapeBuilder& builder) const {
    // The shift goes into a copy, so a rebuild starts from the unshifted points.
    std::vector<Vec2> outline = m_points;
    for (Vec2& p : outline) {
        p += offset();
    }
    builder.AddPolygon(outline);
}

} // namespace engine
