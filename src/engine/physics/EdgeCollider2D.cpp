/*
 * Turns the authored points and radius into one chain for the shape builder. An accepted setter
 * value is stored first and then GeometryChanged rebuilds the shapes from it.
 */
#include "engine/physics/EdgeCollider2D.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/physics/ShapeBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace engine {

void EdgeCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    Field(v, "points", m_points);
    Field(v, "edgeRadius", m_edgeRadius);
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points) {
    m_points = std::move(points);
    GeometryChanged();
}

void EdgeCollider2D::SetEdgeRadius(float radius) {
    // NaN compares false with everything, so the test for < 0 alone would let it in.
    if (!std::isfinite(radius) || radius < 0) {
        Log::Error("physics: edge radius " + std::to_string(radius) + " of " + name() +
                   " is not a number >= 0; ignored");
        return;
    }
    m_edgeRadius = radius;
    GeometryChanged();
}

void EdgeCollider2D::BuildShapes(detail::ShapeBuilder& builder) const {
    // Works on a copy; shifting m_points itself would add the offset again at each rebuild.
    std::vector<Vec2> chain = m_points;
    for (Vec2& p : chain) {
        p += offset();
    }
    builder.AddChain(chain, builder.frame().MapLength(std::max(0.0f, m_edgeRadius)));
}

} // namespace engine
