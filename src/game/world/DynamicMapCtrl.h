#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {
class Collision2D;
class FieldVisitor;
class Rigidbody2D;
} // namespace engine

/// A moving obstacle of a map piece: a kinematic body moved by position and rotation commands in
/// every physics step, so the car rides on it and is pushed by it. `type` picks the motion:
/// a slide to `Target` or a tilt to `Angle` once the car has touched it (after `WaitTime`
/// seconds), a swing between `Target` and `Target1`, a spin for ever, a drop under gravity, or a
/// slide and tilt together. Eased motions (`IsSpeedUp`) sample GameSetting::RotateMode. Like a map
/// piece it streams endless pieces when the car touches it, and a touch of the car's "Die"
/// collider on an obstacle tagged "Map" ends the run. Positions in world units, angles in degrees.
class DynamicMapCtrl : public engine::Component {
    ENGINE_COMPONENT(DynamicMapCtrl)

public:
    enum class State : std::int32_t {
        None = 0,
        EMove = 1,
        ERotate = 2,
        PingPong = 3,
        Rotate = 4,
        EDrop = 5,
        EMoveAndRotate = 6,
    };
    /// Positive turns counter-clockwise (angles grow).
    enum class RotateDirection : std::int32_t { Positive = 0, Reverse = 1 };

    DynamicMapCtrl() = default;
    /// A copy takes the authored fields only; the run state starts fresh.
    DynamicMapCtrl(const DynamicMapCtrl& other);

    // Authored.
    State type = State::None;
    RotateDirection Dir = RotateDirection::Positive;
    float MoveSpeed = 0;   ///< fraction of the whole path per second (eased: of the rest per step)
    float RotateSpeed = 0; ///< tilt: fraction of the whole turn per second; Rotate: degrees per second
    float Angle = 0;       ///< target angle of a tilt, degrees
    float WaitTime = 0;    ///< seconds between the car's touch and the start of a triggered motion
    engine::Vec2 Target;   ///< first target, relative to the parent piece
    engine::Vec2 Target1;  ///< second target of a swing, relative to the parent piece
    bool IsSpeedUp = false;

    // Run state.
    const float distance = 0.1f; ///< threshold of the direction and angle tests
    bool moveDirection = true;   ///< swing heading: true toward Target, false toward Target1
    bool isShow = false;         ///< a triggered motion runs
    engine::Rigidbody2D* Rig = nullptr;
    float t = 0;      ///< seconds since the trigger
    float timer = 0;  ///< seconds of eased motion
    float rotate = 0; ///< turn per physics step, degrees
    engine::Vec3 startPosition;
    engine::Vec3 startRotation;
    engine::Vec2 worldTarget;
    engine::Vec2 worldTarget1;
    engine::Vec2 deltaMove; ///< movement per physics step

    /// Lists the authored fields: type, Dir, MoveSpeed, RotateSpeed, Angle, WaitTime, Target,
    /// Target1, IsSpeedUp.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Takes the body; an untagged obstacle takes GameMain::Texture as its mesh texture.
    void Awake() override;
    /// Arms the obstacle: kinematic, start pose remembered, per-step motion computed.
    void OnEnable() override;
    /// The targets again, now that the piece has been placed.
    void Start() override;
    void FixedUpdate() override;
    /// Puts the obstacle back into its start pose (a pooled piece comes back unchanged).
    void OnDisable() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
    bool IsTriggered() const;
    engine::Vec2 ParentPosition() const;
    /// Where the body stands: its transform holds the body's pose after every step and any
    /// placement of the piece made since.
    engine::Vec2 BodyPosition() const;
    float LocalAngle() const;
    /// GameSetting::RotateMode at `seconds`; 1 without tuning.
    static float Ease(float seconds);
    bool TargetAhead() const;

    void MoveStep();
    void RotateStep();
    void MoveAndRotateStep();
    void SwingStep(engine::Vec2 p);
};
