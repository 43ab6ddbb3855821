#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class FieldVisitor;
class RectTransform;
} // namespace engine

/// The ready gift box's call for attention: its icon swells and wobbles in short bursts, then
/// rests, as long as the component is enabled. It animates its own rectangle around the size it
/// was created with; the hall switches it off while the box waits and puts the icon back itself.
class HallGiftAni : public engine::Component {
    ENGINE_COMPONENT(HallGiftAni)

public:
    HallGiftAni() = default;
    /// Copies the authored fields.
    HallGiftAni(const HallGiftAni& other);

    float Period = 1.6f; ///< seconds from one burst to the next
    float Burst = 0.6f;  ///< seconds of each burst (the rest of the period is still)
    float Swell = 0.2f;  ///< growth of the size at the burst's peak (0.2 = 20 %)
    float Wobble = 14;   ///< largest tilt during a burst, degrees

    /// Seconds into the current period.
    float Phase() const { return m_t; }

    /// Period, Burst, Swell, Wobble.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Remembers the rest size of its rectangle.
    void Awake() override;
    /// Each enabled period starts from the rest pose.
    void OnEnable() override;
    void Update() override;

private:
    engine::RectTransform* m_rect = nullptr;
    engine::Vec2 m_rest{};
    float m_t = 0;
};
