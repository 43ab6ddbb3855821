#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Component.h"

#include <functional>

namespace engine {
class FieldVisitor;
class RectTransform;
} // namespace engine

/// A pulse effect of a screen element: a repeating scale pulse along `Curve` while `isStart`, and
/// a one-shot along `EatCurve` while `isEat`, which ends with the scale back at 1 and a call of
/// `Act`. Curves map seconds of game time to the scale of x and y.
class StarCtrl : public engine::Component {
    ENGINE_COMPONENT(StarCtrl)

public:
    StarCtrl() = default;
    /// A copy takes the curves only.
    StarCtrl(const StarCtrl& other);

    engine::AnimationCurve Curve;          ///< the repeating pulse
    engine::AnimationCurve EatCurve;       ///< the one-shot
    bool isStart = false;                  ///< set true to start the repeating pulse
    bool isEat = false;                    ///< set true to play the one-shot
    std::function<void()> Act;             ///< called when a one-shot ends (may be empty)
    engine::RectTransform* rect = nullptr; ///< its own rectangle (null on a plain object)
    float t = 0;                           ///< seconds into the pulse
    float eatT = 0;                        ///< seconds into the one-shot

    /// Stops the repeating pulse and puts the scale back to (1, 1, 1).
    void Close();

    /// Lists Curve and EatCurve.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Clears the times and both switches.
    void Awake() override;
    void Update() override;

private:
    void SetScale(float v, float z);
};
