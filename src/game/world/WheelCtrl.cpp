/*
 * Turns a wheel by its body's velocity in the physics step and plays a vertical bounce from a
 * curve in the frame update. The two are independent: one writes the rotation, the other the local
 * position.
 */
#include "game/world/WheelCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody2D.h"

WheelCtrl::WheelCtrl(const WheelCtrl& other)
    : engine::Component(other), IsWheel(other.IsWheel), Shake(other.Shake), Rig(other.Rig),
      IsGhost(other.IsGhost) {}

void WheelCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "IsWheel", IsWheel);
    engine::Field(v, "Shake", Shake);
    engine::Field(v, "Rig", Rig);
    engine::Field(v, "IsGhost", IsGhost);
}

void WheelCtrl::BodyShake() {
    if (isShake) {
        return;
    }
    isShake = true;
    t = 0;
}

float WheelCtrl::ShakeLength() const {
    // The empty curve is tested first because back() on an empty key list is undefined.
    return Shake.length() == 0 ? 0.0f : Shake.keys().back().time;
}

void WheelCtrl::FixedUpdate() {
    if (!IsWheel || IsGhost || !Rig) {
        return;
    }
    engine::Transform& tr = transform();
    // The speed is used directly as the angle: 12 units per second turns the wheel 12 degrees in
    // each step, whatever the step's length.
    const float vx = Rig->velocity().x;
    // Renormalised every step: thousands of small turns would otherwise let the quaternion drift.
    tr.SetRotation((engine::Quat::AngleAxis(vx, tr.Right()) * tr.Rotation()).Normalized());
}

void WheelCtrl::Update() {
    if (!isShake) {
        return;
    }
    t += engine::Time::DeltaTime();
    if (t <= ShakeLength()) {
        transform().SetLocalPosition({0, Shake.Evaluate(t), 0});
    } else {
        isShake = false;
    }
}
