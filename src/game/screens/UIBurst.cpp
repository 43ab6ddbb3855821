/*
 * Throws a ring of small rounded dots out from the element's centre and moves them by hand each
 * frame until their time is up. Play hides leftovers, grows the pool of child objects if needed
 * and gives the first n sparks a direction, speed and look. Update then moves, shrinks and fades
 * the active ones and calls Stop once m_time reaches life. Sparks are hidden between bursts rather
 * than destroyed, so later bursts reuse them.
 */
#include "game/screens/UIBurst.h"

#include "game/ads/view/AdRoundedRect.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using OrvelBasic::AD::AdRoundedRect;

namespace {

constexpr std::int32_t kMaxSparks = 64;

/// A small repeatable noise source: every burst of one element looks a little different, and
/// the same in every run.
float Next(std::uint32_t& seed) {
    // The unsigned product wraps modulo 2^32. The upper 24 bits fit a float exactly, so the result
    // lies in [0, 1) and does not round up to 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

} // namespace

// The spark list holds raw pointers to children of the source, so it is left empty here along with
// the clock and playing flag.
UIBurst::UIBurst(const UIBurst& other)
    : engine::Component(other), count(other.count), color(other.color), color2(other.color2),
      speed(other.speed), life(other.life), size(other.size), gravity(other.gravity) {}

void UIBurst::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "count", count);
    engine::Field(visitor, "color", color);
    engine::Field(visitor, "color2", color2);
    engine::Field(visitor, "speed", speed);
    engine::Field(visitor, "life", life);
    engine::Field(visitor, "size", size);
    engine::Field(visitor, "gravity", gravity);
}

void UIBurst::MakeSparks(std::size_t wanted) {
    // The pool grows and does not shrink: with 20 sparks made, a burst of 10 adds none and leaves
    // the last 10 hidden.
    while (m_sparks.size() < wanted) {
        auto object = engine::RectTransform::CreateUIObject("Spark");
        auto* dot = object->AddComponent<AdRoundedRect>();
        dot->SetRaycastTarget(false);
        object->SetActive(false);
        m_sparks.push_back({gameObject().AddChild(std::move(object)), {}});
    }
}

void UIBurst::Play() {
    Stop();
    const auto n = static_cast<std::size_t>(std::clamp(count, 1, kMaxSparks));
    MakeSparks(n);
    // Update divides by life, so zero or a negative value is lifted here, in the field itself.
    life = std::max(life, 0.05f);
    for (std::size_t i = 0; i < n; ++i) {
        // Evenly around the circle with a little jitter, at varied speeds.
        const float angle = (static_cast<float>(i) + Next(m_seed) * 0.8f) * 2 * std::numbers::pi_v<float> /
                            static_cast<float>(n);
        // Speeds run from 55% to 100% of speed: 341 to 620 for 620.
        const float v = speed * (0.55f + 0.45f * Next(m_seed));
        Spark& spark = m_sparks[i];
        spark.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        auto& rect = static_cast<engine::RectTransform&>(spark.object->transform());
        rect.SetAnchoredPosition({0, 0});
        rect.SetSizeDelta({size, size});
        if (auto* dot = spark.object->GetComponent<AdRoundedRect>()) {
            dot->SetRadius(size / 2);
            dot->SetSoftness(size / 3);
            dot->SetColor(i % 2 == 0 ? color : color2);
        }
        spark.object->SetActive(true);
    }
    m_time = 0;
    m_playing = true;
}

void UIBurst::Stop() {
    for (Spark& spark : m_sparks) {
        spark.object->SetActive(false);
    }
    m_playing = false;
}

void UIBurst::Update() {
    if (!m_playing) {
        return;
    }
    const float dt = engine::Time::UnscaledDeltaTime();
    m_time += dt;
    if (m_time >= life) {
        Stop();
        return;
    }
    const float left = 1 - m_time / life;
    for (std::size_t i = 0; i < m_sparks.size(); ++i) {
        Spark& spark = m_sparks[i];
        // Sparks beyond this burst's count are inactive and have no velocity of their own to
        // follow.
        if (!spark.object->activeSelf()) {
            continue;
        }
        spark.velocity.y -= gravity * dt;
        // Drag: the sparks slow to a third of their speed over a life.
        const float drag = std::pow(0.33f, dt / life);
        // The factors multiply to 0.33 over a whole life whatever the frame length, so the slowing
        // does not depend on the frame rate.
        spark.velocity = {spark.velocity.x * drag, spark.velocity.y * drag};
        auto& rect = static_cast<engine::RectTransform&>(spark.object->transform());
        const engine::Vec2 at = rect.AnchoredPosition();
        rect.SetAnchoredPosition({at.x + spark.velocity.x * dt, at.y + spark.velocity.y * dt});
        // The diameter falls towards 35% of size: 26 shrinks to about 9.1.
        const float d = size * (0.35f + 0.65f * left);
        rect.SetSizeDelta({d, d});
        if (auto* dot = spark.object->GetComponent<AdRoundedRect>()) {
            engine::Color c = i % 2 == 0 ? color : color2;
            c.a *= left;
            dot->SetRadius(d / 2);
            dot->SetColor(c);
        }
    }
}
