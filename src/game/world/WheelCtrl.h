#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"

namespace engine {
class FieldVisitor;
class Rigidbody2D;
} // namespace engine

/// A part of a car: a wheel spins with the car's horizontal speed, a body part bounces along its
/// Shake curve when the car lands. The spin turns the part about its own right axis, so a wheel's
/// object is set up with that axis pointing into the screen.
class WheelCtrl : public engine::Component {
    ENGINE_COMPONENT(WheelCtrl)

public:
    WheelCtrl() = default;
    /// A copy takes the authored fields only (no bounce in progress).
    WheelCtrl(const WheelCtrl& other);

    bool IsWheel = false;               ///< editor: this part is a wheel and spins
    engine::AnimationCurve Shake;       ///< editor: vertical local offset (units) over seconds of a bounce
    engine::Rigidbody2D* Rig = nullptr; ///< editor: the car's body; its velocity drives the spin
    bool IsGhost = false;               ///< editor: part of a ghost car (ghost wheels never spin)
    bool isShake = false;               ///< a bounce is playing
    float t = 0;                        ///< seconds into the bounce

    /// Starts a landing bounce from its beginning unless one is playing.
    void BodyShake();
    /// Seconds a bounce lasts: the time of the curve's last key (0 without keys).
    float ShakeLength() const;

    /// Lists IsWheel, Shake, Rig and IsGhost.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// A wheel turns about its right axis (world space) by the body's vx, in degrees per step.
    void FixedUpdate() override;
    /// Advances a bounce by the frame's game time.
    void Update() override;
};
