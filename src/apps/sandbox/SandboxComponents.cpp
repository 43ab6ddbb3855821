/*
 * Drives the sandbox's car, camera and trigger zone from engine callbacks. The car turns touches
 * into force or spin on each physics step, and a crash locks it until a routine has put it back at
 * its start. The camera derives its place from its target alone, while the zone counts colliders
 * going in and out to tell one visit from the next.
 */
#include "SandboxComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/TextMesh.h"

#include <cmath>

namespace sandbox {

// ---- SandboxCar ------------------------------------------------------------------------------

void SandboxCar::VisitFields(engine::FieldVisitor& v) {
    Field(v, "driveForce", driveForce);
    Field(v, "maxSpeed", maxSpeed);
    Field(v, "turnSpeed", turnSpeed);
    Field(v, "airGrace", airGrace);
    Field(v, "groundLayer", groundLayer);
    Field(v, "crashSound", crashSound);
}

void SandboxCar::Awake() {
    m_body = GetComponent<engine::Rigidbody2D>();
    m_audio = GetComponent<engine::AudioSource>();
    // Remembered once as the place every crash reset returns to.
    m_start = transform().Position();
    if (!m_body) {
        engine::Log::Error("SandboxCar on " + name() + " needs a Rigidbody2D");
    }
}

void SandboxCar::FixedUpdate() {
    if (!m_body) {
        return;
    }
    // The layer number becomes a bit mask: layer 8 gives 1 << 8 = 256.
    bool grounded = m_body->IsTouchingLayers(1 << groundLayer);
    // Updated before the early return below, so time in the air also counts while no touch is held
    // or the car is crashed.
    m_airTime = grounded ? 0.0f : m_airTime + engine::Time::DeltaTime();
    if (m_crashed || !engine::Input::anyTouch()) {
        return;
    }
    if (grounded) {
        engine::Vec3 right = transform().Right();
        // The limit only withholds further push. It does not brake, so a slope can still carry the
        // car past maxSpeed.
        if (m_body->velocity().Length() < maxSpeed) {
            m_body->AddForce(engine::Vec2{right.x, right.y} * driveForce);
        }
    } else if (m_airTime >= airGrace) {
        // Sets the spin outright instead of adding to it, so a held touch turns the car at a
        // steady rate however long it lasts.
        m_body->SetAngularVelocity(turnSpeed);
    }
}

void SandboxCar::OnCollisionEnter2D(const engine::Collision2D& collision) {
    // The crashed flag makes further roof contacts during the wait count for nothing, so one crash
    // starts one reset.
    if (m_crashed || !collision.otherCollider().CompareTag("Die")) {
        return;
    }
    m_crashed = true;
    ++m_crashes;
    engine::Log::Info(engine::Format("sandbox: crash {0} at x={1:F1}", m_crashes, transform().Position().x));
    if (m_audio && crashSound.Get()) {
        m_audio->PlayOneShot(crashSound.asset);
    }
    StartRoutine(ResetSoon());
}

// Both velocities are cleared along with the pose, or the car would leave the start with its crash
// motion. The flag falls last, so touches act again only once the car is back.
engine::Routine SandboxCar::ResetSoon() {
    co_await engine::WaitForSeconds(1.5f);
    m_body->SetVelocity({});
    m_body->SetAngularVelocity(0);
    m_body->SetPosition({m_start.x, m_start.y});
    m_body->SetRotation(0);
    m_crashed = false;
}

// ---- FollowCamera ----------------------------------------------------------------------------

void FollowCamera::VisitFields(engine::FieldVisitor& v) {
    Field(v, "target", target);
    Field(v, "offset", offset);
    Field(v, "lookAhead", lookAhead);
}

void FollowCamera::LateUpdate() {
    if (!target) {
        return;
    }
    engine::Vec3 p = target->transform().Position();
    // Depth comes from the offset alone. With the defaults and a target at (10, 2), the camera
    // stands at (13, 3.5, -14) and looks at (13, 2.5, 0).
    p.z = 0;
    transform().SetPosition(p + offset);
    transform().LookAt(p + lookAhead);
}

// ---- TriggerZone -----------------------------------------------------------------------------

void TriggerZone::VisitFields(engine::FieldVisitor& v) {
    Field(v, "idleColor", idleColor);
    Field(v, "activeColor", activeColor);
}

void TriggerZone::Awake() {
    m_outline = GetComponent<engine::LineRenderer>();
    m_label = gameObject().GetComponentInChildren<engine::TextMesh>(true);
    Show(false);
}

// Each collider of the car reports on its own; a visit lasts from the first in to the last out.
void TriggerZone::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!other.attachedRigidbody()) {
        return;
    }
    // With two colliders entering, the count goes 0 to 1 and opens a visit, then 1 to 2 and
    // changes nothing.
    if (m_inside++ == 0) {
        ++m_visits;
        Show(true);
    }
}

void TriggerZone::OnTriggerStay2D(engine::Collider2D& other) {
    // The first collider to report a stay is adopted, and the others are ignored, so a car with
    // several colliders does not add several steps at once.
    if (&other == m_counted || !m_counted) {
        m_counted = &other;
        ++m_staySteps;
    }
}

void TriggerZone::OnTriggerExit2D(engine::Collider2D& other) {
    // The zero check keeps the count from going negative on an exit with no matching entry.
    if (!other.attachedRigidbody() || m_inside == 0) {
        return;
    }
    if (--m_inside == 0) {
        m_counted = nullptr;
        Show(false);
    }
}

// The label shows m_visits as it stands, so the counter must be raised before this is called.
// Awake's call gives "ZONE 0".
void TriggerZone::Show(bool inside) {
    if (m_outline) {
        m_outline->SetColor(inside ? activeColor : idleColor);
        m_outline->SetGlowColor(inside ? activeColor : idleColor);
    }
    if (m_label) {
        m_label->SetText(engine::Format("ZONE {0}", m_visits));
    }
}

void RegisterSandboxComponents() {
    ENGINE_REGISTER_COMPONENT(SandboxCar);
    ENGINE_REGISTER_COMPONENT(FollowCamera);
    ENGINE_REGISTER_COMPONENT(TriggerZone);
}

} // namespace sandbox
