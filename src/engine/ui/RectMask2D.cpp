/*
 * Fits the smallest upright box around the four world corners, so a rotated or mirrored element
 * still yields a plain x, y, width, height rectangle.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

Rect RectMask2D::ScreenRect() const {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) {
        return {};
    }
    auto corners = rt->GetWorldCorners();
    // Seeded from a real corner, since starting at zero would stretch the box to the origin.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec3& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // World space under a root canvas is screen pixels.
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace engine
