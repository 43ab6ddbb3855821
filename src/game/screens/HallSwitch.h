#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class FieldVisitor;
class RectTransform;
class Toggle;
} // namespace engine

/// The look of a settings switch of the hall: slides its knob to the right while the toggle on
/// the same object is on and to the left while it is off, whether the state changed by a tap or
/// was set in code without notice.
class HallSwitch : public engine::Component {
    ENGINE_COMPONENT(HallSwitch)

public:
    HallSwitch() = default;
    /// Copies the authored fields.
    HallSwitch(const HallSwitch& other)
        : engine::Component(other), Knob(other.Knob), OffX(other.OffX), OnX(other.OnX), Speed(other.Speed) {}

    engine::Ref<engine::RectTransform> Knob; ///< the sliding knob
    float OffX = -45;                        ///< knob's anchored x while off
    float OnX = 45;                          ///< knob's anchored x while on
    float Speed = 18;                        ///< how fast the knob closes in (per second)

    /// Knob, OffX, OnX, Speed.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    /// Puts the knob where the state says at once.
    void Start() override;
    void Update() override;

private:
    void Place(float blend);

    engine::Toggle* m_toggle = nullptr;
};
