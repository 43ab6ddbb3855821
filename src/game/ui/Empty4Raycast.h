#pragma once

#include "engine/ui/EmptyRaycast.h"

/// An invisible element that still catches clicks: it builds an empty mesh but stays a target for
/// pointer rays over its rectangle.
class Empty4Raycast : public engine::EmptyRaycast {
    ENGINE_COMPONENT(Empty4Raycast)

public:
    Empty4Raycast() = default;
    Empty4Raycast(const Empty4Raycast& other) = default;
};
