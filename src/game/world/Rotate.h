#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

/// Decoration: spins its object at 100 degrees per second of game time about the vertical axis,
/// from the world Euler angles it had on its first run.
class Rotate : public engine::Component {
    ENGINE_COMPONENT(Rotate)

public:
    static constexpr float kDegreesPerSecond = 100;

    Rotate() = default;
    /// Nothing is authored: a copy starts afresh.
    Rotate(const Rotate& other) : engine::Component(other) {}

    engine::Vec3 angle; ///< the world Euler angles set every frame, degrees

protected:
    void Start() override;
    void Update() override;
};
