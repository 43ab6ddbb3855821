#pragma once

#include "engine/ui/Graphic.h"

#include <vector>

namespace engine {

/// A graphic that draws nothing but catches pointer rays over its rectangle: an invisible click
/// area, or a blocker in front of what is behind a pop-up.
class EmptyRaycast : public Graphic {
    ENGINE_COMPONENT(EmptyRaycast)

public:
    EmptyRaycast() = default;
    EmptyRaycast(const EmptyRaycast& other) = default;

protected:
    /// An empty mesh.
    void OnPopulateMesh(std::vector<UIVertex>& vertices) override { vertices.clear(); }
};

} // namespace engine
