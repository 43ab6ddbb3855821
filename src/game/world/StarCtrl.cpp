/*
 * Plays two scale animations on its object: Curve loops while isStart is set, and EatCurve runs
 * once when isEat is set, then calls Act. Other code starts them by setting the flags.
 */
#include "game/world/StarCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace {

/// Time of the curve's last key; 0 for a curve without keys.
float EndOf(const engine::AnimationCurve& curve) {
    return curve.keys().empty() ? 0.0f : curve.keys().back().time;
}

} // namespace

StarCtrl::StarCtrl(const StarCtrl& other)
    : engine::Component(other), Curve(other.Curve), EatCurve(other.EatCurve) {}

void StarCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Curve", Curve);
    engine::Field(v, "EatCurve", EatCurve);
}

void StarCtrl::Awake() {
    // Null when the object has a plain transform.
    rect = dynamic_cast<engine::RectTransform*>(&transform());
    t = eatT = 0;
    isStart = isEat = false;
}

// Leaves isEat alone, so a one-shot animation under way carries on.
void StarCtrl::Close() {
    isStart = false;
    t = 0;
    SetScale(1, 1);
}

void StarCtrl::Update() {
    const float dt = engine::Time::DeltaTime();
    // A curve without keys has no shape to play: the element keeps its size.
    if (isStart && !Curve.keys().empty()) {
        t += dt;
        // Restarts at 0 and drops the overshoot: with an end at 1.0, a time of 1.01 becomes 0.
        if (t >= EndOf(Curve)) {
            t = 0;
        }
        SetScale(Curve.Evaluate(t), 0);
    }
    // Runs after the loop, so its scale wins when both are active.
    if (isEat) {
        eatT += dt;
        const bool empty = EatCurve.keys().empty();
        if (!empty) {
            SetScale(EatCurve.Evaluate(eatT), 0);
        }
        // Without keys it ends on the first frame yet still calls Act. The flag and time are
        // cleared first, so Act may set isEat again.
        if (empty || eatT >= EndOf(EatCurve)) {
            isEat = false;
            eatT = 0;
            SetScale(1, 1);
            if (Act) {
                Act();
            }
        }
    }
}

void StarCtrl::SetScale(float v, float z) {
    transform().SetLocalScale({v, v, z});
}
