#pragma once

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class AudioClip;
class AudioSource;
class LineRenderer;
class Rigidbody2D;
class TextMesh;
} // namespace engine

namespace sandbox {

/// A one-touch car: while a touch is held it pushes forward on the ground and turns over in the
/// air. A crash (its "Die" roof touching anything) puts it back at the start a moment later.
class SandboxCar : public engine::Component {
    ENGINE_COMPONENT(SandboxCar)

public:
    float driveForce = 30.0f; ///< newtons along the car while grounded
    float maxSpeed = 18.0f;   ///< units per second
    float turnSpeed = 260.0f; ///< degrees per second in the air
    float airGrace = 0.15f;   ///< seconds off the ground before a held touch turns the car
    int groundLayer = 8;
    engine::AssetRef<engine::AudioClip> crashSound;
    bool crashed() const { return m_crashed; }
    int crashes() const { return m_crashes; }

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
    engine::Routine ResetSoon();

    engine::Rigidbody2D* m_body = nullptr;
    engine::AudioSource* m_audio = nullptr;
    engine::Vec3 m_start{};
    bool m_crashed = false;
    int m_crashes = 0;
    float m_airTime = 0;
};

/// Keeps the camera beside the car, looking a little ahead of it.
class FollowCamera : public engine::Component {
    ENGINE_COMPONENT(FollowCamera)

public:
    engine::Ref<engine::GameObject> target;
    engine::Vec3 offset{3.0f, 1.5f, -14.0f};
    engine::Vec3 lookAhead{3.0f, 0.5f, 0.0f};

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void LateUpdate() override;
};

/// A trigger zone that glows while the car is inside and counts its visits.
class TriggerZone : public engine::Component {
    ENGINE_COMPONENT(TriggerZone)

public:
    engine::Color idleColor{0.2f, 0.6f, 1.0f, 1.0f};
    engine::Color activeColor{1.0f, 0.9f, 0.2f, 1.0f};
    int visits() const { return m_visits; }
    int staySteps() const { return m_staySteps; }

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

private:
    void Show(bool inside);

    engine::LineRenderer* m_outline = nullptr;
    engine::TextMesh* m_label = nullptr;
    const engine::Collider2D* m_counted = nullptr; ///< the collider whose stays are counted
    int m_inside = 0;
    int m_visits = 0;
    int m_staySteps = 0;
};

/// Registers the sandbox's components for its scene template.
void RegisterSandboxComponents();

} // namespace sandbox
