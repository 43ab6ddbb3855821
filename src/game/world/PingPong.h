#pragma once

#include "engine/core/Component.h"

namespace engine {
class FieldVisitor;
class RectTransform;
} // namespace engine

/// Decoration of a screen: slides a screen element to and fro along x, `ChangeX` units from its
/// start, there and back every 2 seconds of game time, on the fixed height -83.
class PingPong : public engine::Component {
    ENGINE_COMPONENT(PingPong)

public:
    static constexpr float kHeight = -83;

    PingPong() = default;
    /// A copy takes the authored fields only.
    PingPong(const PingPong& other)
        : engine::Component(other), PingPoing_Image(other.PingPoing_Image), ChangeX(other.ChangeX) {}

    engine::RectTransform* PingPoing_Image = nullptr;
    float ChangeX = 0;
    float x = 0; ///< the element's local x on the first run

    /// `t` folded into 0..length and back (a triangle wave of period 2 × length).
    static float Fold(float t, float length);

    /// Lists PingPoing_Image and ChangeX.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;
};
