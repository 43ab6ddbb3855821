/*
 * Drives a rectangle's size and tilt from a clock that loops over Period. Awake stores the rest
 * size, OnEnable restarts the clock, and Update computes the pose from that stored size, so growth
 * doesn't add up over frames.
 */
#include "game/screens/HallGiftAni.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <numbers>

HallGiftAni::HallGiftAni(const HallGiftAni& other)
    : engine::Component(other), Period(other.Period), Burst(other.Burst), Swell(other.Swell),
      Wobble(other.Wobble) {}

void HallGiftAni::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Period", Period);
    engine::Field(visitor, "Burst", Burst);
    engine::Field(visitor, "Swell", Swell);
    engine::Field(visitor, "Wobble", Wobble);
}

void HallGiftAni::Awake() {
    m_rect = dynamic_cast<engine::RectTransform*>(&transform());
    if (m_rect) {
        m_rest = m_rect->SizeDelta();
    }
}

void HallGiftAni::OnEnable() {
    m_t = 0;
}

void HallGiftAni::Update() {
    if (!m_rect || Period <= 0) {
        return;
    }
    // Keeps the remainder, so the rhythm doesn't drift: 1.59 + 0.02 with a period of 1.6 continues
    // at 0.01.
    m_t = std::fmod(m_t + engine::Time::DeltaTime(), Period);
    const float burst = std::min(Burst, Period);
    float grow = 0;
    float tilt = 0;
    if (burst > 0 && m_t < burst) {
        const float p = m_t / burst; // 0..1 through the burst
        constexpr float pi = std::numbers::pi_v<float>;
        grow = Swell * std::sin(pi * p);
        // Two full swings that die out, so the burst ends upright.
        tilt = Wobble * std::sin(4 * pi * p) * (1 - p);
    }
    // Also written between bursts, when both values are 0, which restores the rest pose.
    m_rect->SetSizeDelta({m_rest.x * (1 + grow), m_rest.y * (1 + grow)});
    transform().SetLocalEulerAngles({0, 0, tilt});
}
