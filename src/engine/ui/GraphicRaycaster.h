#pragma once

#include "engine/core/Component.h"

namespace engine {

class Canvas;

/// Makes the graphics of the canvas on its object reachable by pointer rays (the "click-ray
/// receiver" of a canvas). A graphic is hit only when its nearest canvas has an enabled one: a
/// nested canvas without it shows its elements but lets clicks pass through them.
class GraphicRaycaster : public Component {
    ENGINE_COMPONENT(GraphicRaycaster)

public:
    GraphicRaycaster() = default;
    GraphicRaycaster(const GraphicRaycaster& other) = default;

    /// The canvas on the same object, or null.
    Canvas* canvas() const;
};

} // namespace engine
