/*
 * Decides on each input tick whether the touch (a finger or the Space key) should be down, and
 * sends only changes. A tutorial page with a usable button comes first: the touch is lifted, some
 * ticks pass, then the button is pressed. Otherwise the touch is held on the ground, and in the
 * air only to rotate the car when a simulated flight leaves enough time. That forecast uses the
 * clearance learned on the ground and the segments gathered just before it.
 */
#include "game/world/AutoDriver.h"

#include "game/core/GameMain.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/Teaching.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIDriver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Stands for "none found": no solid collider while measuring, or no landing within the horizon. As
// the largest float it passes the "enough time left" tests without a special case.
constexpr float kNever = std::numeric_limits<float>::max();

/// Degrees away from the nearest upright pose, in [-180, 180).
float Tilt(float rotation) {
    return rotation - 360.0f * std::round(rotation / 360.0f);
}

} // namespace

AutoDriver::AutoDriver() : AutoDriver(Settings{}) {}

AutoDriver::AutoDriver(Settings settings) : m_settings(settings) {}

AutoDriver::~AutoDriver() {
    // Otherwise Input would keep the key or finger down after the driver is gone.
    if (m_holding) {
        Press(false);
    }
}

void AutoDriver::Attach(engine::Loop& loop, bool beginFrame) {
    // The hook may outlive the driver, so it holds a weak token and tests it before touching
    // `this`.
    std::weak_ptr<char> alive = m_alive;
    loop.AddInputHook([this, alive, beginFrame] {
        if (alive.expired()) {
            return;
        }
        if (beginFrame) {
            engine::Input::BeginFrame();
        }
        Tick();
    });
}

void AutoDriver::SetCar(engine::GameObject* car) {
    m_fixedCar = car;
}

PlayerCtrl* AutoDriver::Car() const {
    // A car set explicitly wins over the current player; the scene is searched only when neither
    // gives an object. An object without a PlayerCtrl yields null, with no further search.
    engine::GameObject* car = m_fixedCar.Get();
    if (!car && GameMain::Ins) {
        car = GameMain::Ins->CurrPlayer.Get();
    }
    if (car) {
        return car->GetComponent<PlayerCtrl>();
    }
    const engine::Scene* scene = engine::Scene::Current();
    return scene ? scene->FindObjectOfType<PlayerCtrl>() : nullptr;
}

void AutoDriver::Press(bool down) {
    m_holding = down;
    if (m_settings.useFinger) {
        const engine::Vec2 p = m_settings.touchPoint;
        engine::Input::OnPointer(m_settings.fingerId,
                                 down ? engine::PointerPhase::Began : engine::PointerPhase::Ended, p.x, p.y);
    } else {
        engine::Input::OnKey(engine::Key::Space, down);
    }
}

bool AutoDriver::ReadTutorialPage() {
    engine::Scene* scene = engine::Scene::Current();
    const Teaching* teaching = scene ? scene->FindObjectOfType<Teaching>() : nullptr;
    engine::GameObject* page = teaching ? teaching->OpenPage() : nullptr;
    const engine::Button* button = nullptr;
    for (const engine::Button* b :
         page ? page->GetComponentsInChildren<engine::Button>() : std::vector<engine::Button*>{}) {
        if (b->gameObject().activeInHierarchy() && b->interactable()) {
            button = b;
            break;
        }
    }
    if (!button) {
        // No page, or one that playing closes (hold to drive): drive on.
        m_pageFrames = 0;
        return false;
    }
    // With readFrames 3, two ticks only wait and the third presses; the count then restarts, so a
    // page still open waits again.
    if (++m_pageFrames < m_settings.readFrames) {
        return true;
    }
    m_pageFrames = 0;
    if (engine::UIDriver(*scene).Press(button->gameObject().name(), page)) {
        ++m_pagesRead;
    }
    return true;
}

void AutoDriver::Tick() {
    // A player lifts the finger to read the page and tap its button.
    if (ReadTutorialPage()) {
        if (m_holding) {
            Press(false);
        }
        return;
    }
    PlayerCtrl* car = Car();
    const bool hold = car && car->m_Rig && !car->IsDestroying() && Decide(*car);
    // Input may have dropped the touch (focus loss): the key state is the truth.
    const bool held = m_settings.useFinger ? m_holding : engine::Input::GetKey(engine::Key::Space);
    // Record and input can disagree: if the key was dropped while m_holding is still true, `hold`
    // differs from `held` and the press is sent again.
    if (hold != held || hold != m_holding) {
        Press(hold);
    }
}

bool AutoDriver::Decide(PlayerCtrl& car) {
    engine::Rigidbody2D& body = *car.m_Rig;
    const float now = engine::Time::GameTime();
    const float rotation = body.rotation();
    const bool onGround = body.IsTouchingLayers(1 << PlayerCtrl::kGroundLayer);

    if (onGround) {
        if (m_airborne) {
            ++m_landings;
        }
        m_airborne = false;
        m_turning = false;
        m_jumpTurns = 0;
        if (std::fabs(Tilt(rotation)) < 3.0f) {
            // Learn how far the lowest point of the car sits below its origin when upright.
            float lowest = kNever;
            for (const engine::Collider2D* c : body.attachedColliders()) {
                if (!c->isTrigger()) {
                    lowest = std::min(lowest, c->bounds().min.y);
                }
            }
            if (lowest != kNever) {
                // With the origin at height 2 and the lowest solid point at 1.4, the clearance is
                // 0.6.
                m_clearance = body.position().y - lowest;
            }
        }
        return true;
    }
    if (!m_airborne) {
        m_airborne = true;
        m_airSince = now;
    }
    // The touch stays up just after take-off, so a short hop starts no turn.
    if (now - m_airSince < m_settings.takeOffGrace && !m_turning) {
        return false;
    }

    // How fast a held touch turns the car, and how much of it one frame gives.
    const float step = engine::Time::FixedDeltaTime() > 0 ? engine::Time::FixedDeltaTime() : 0.02f;
    // With a step of 0.02 s and a target of 60 frames the factor is 1.2, so a zf of 3 gives 180
    // degrees per second; at 30 frames the factor stays 1 and the rate is 150.
    const float factor = std::max(1.0f, step * static_cast<float>(engine::Screen::TargetFrameRate()));
    const float rate = car.zf * factor / step; // degrees per second
    if (rate <= 0) {
        return false;
    }
    const float frame = std::clamp(engine::Time::DeltaTime(), step, 4 * step);

    CollectGround();
    const engine::PhysicsWorld* world = engine::PhysicsWorld::Current();
    const engine::Vec2 g = (world ? world->gravity() : engine::Vec2{0, -9.8f}) * body.gravityScale();
    const float left = PredictLanding(body.position(), body.velocity(), body.drag(), g, m_clearance);
    const float fullTurn = 360.0f / rate;

    if (m_turning) {
        // At 180 degrees per second and a 0.02 s frame, holding stops once 1.8 degrees or less
        // remain, half a frame's turn. The clamp on `frame` keeps a long stall from ending the
        // turn far too early.
        if (m_target - rotation > 0.5f * rate * frame) {
            return true;
        }
        // Upright again: one more turn when the flight still allows it.
        if (m_wholeTurn) {
            ++m_turnsDone;
            ++m_jumpTurns;
        }
        m_wholeTurn = true;
        if (m_jumpTurns < m_settings.maxTurnsPerJump && left > fullTurn + m_settings.landingMargin) {
            // Steps from the old target, not the current rotation, so release errors do not add up
            // over several turns.
            m_target += 360.0f;
            return true;
        }
        m_turning = false;
        return false;
    }

    const float tilt = Tilt(rotation);
    const float upright = rotation - tilt;
    // At rotation 350 the nearest upright is 360 and the target 720, so 370 degrees must fit into
    // the time left with landingMargin to spare.
    if (m_jumpTurns < m_settings.maxTurnsPerJump &&
        left > (upright + 360.0f - rotation) / rate + m_settings.landingMargin) {
        m_turning = true;
        m_wholeTurn = true;
        m_target = upright + 360.0f;
        return true;
    }
    if (tilt < -m_settings.levelTolerance && left > -tilt / rate) {
        // Nose down: turn back to level (counter-clockwise is the only way the touch turns).
        m_turning = true;
        // The levelling itself is not counted as a turn; a whole turn that follows it is.
        m_wholeTurn = false;
        m_target = upright;
        return true;
    }
    return false;
}

void AutoDriver::CollectGround() {
    m_ground.clear();
    const engine::Scene* scene = engine::Scene::Current();
    if (!scene) {
        return;
    }
    auto addChain = [this](const engine::Transform& t, engine::Vec2 offset,
                           const std::vector<engine::Vec2>& pts, bool closed) {
        const std::size_t n = pts.size();
        // A closed outline of 4 points gives 4 segments, the last joining point 3 to point 0; an
        // open chain of 4 gives 3.
        for (std::size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
            const engine::Vec2 la = pts[i] + offset;
            const engine::Vec2 lb = pts[(i + 1) % n] + offset;
            const engine::Vec3 wa = t.TransformPoint({la.x, la.y, 0});
            const engine::Vec3 wb = t.TransformPoint({lb.x, lb.y, 0});
            Segment s{{wa.x, wa.y}, {wb.x, wb.y}};
            // GroundBelow relies on `a` being the left end.
            if (s.a.x > s.b.x) {
                std::swap(s.a, s.b);
            }
            m_ground.push_back(s);
        }
    };
    for (const engine::Collider2D* c : scene->FindObjectsOfType<engine::Collider2D>()) {
        // Colliders with a rigidbody are skipped, so the car's own parts and other bodies are not
        // taken for ground.
        if (c->isTrigger() || c->gameObject().layer() != PlayerCtrl::kGroundLayer || c->attachedRigidbody()) {
            continue;
        }
        const engine::Transform& t = c->transform();
        if (const auto* edge = dynamic_cast<const engine::EdgeCollider2D*>(c)) {
            addChain(t, c->offset(), edge->points(), false);
        } else if (const auto* poly = dynamic_cast<const engine::PolygonCollider2D*>(c)) {
            addChain(t, c->offset(), poly->points(), true);
        } else if (const auto* box = dynamic_cast<const engine::BoxCollider2D*>(c)) {
            const engine::Vec2 h = box->size() * 0.5f;
            addChain(t, c->offset(), {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}}, true);
        }
    }
}

bool AutoDriver::GroundBelow(float x, float yMax, float& y) const {
    bool found = false;
    for (const Segment& s : m_ground) {
        if (x < s.a.x || x > s.b.x) {
            continue;
        }
        const float span = s.b.x - s.a.x;
        // From (0, 0) to (10, 5), x 4 gives height 2. A nearly vertical segment would divide by
        // almost zero, so its higher end counts.
        const float h = span > 1e-6f ? s.a.y + (s.b.y - s.a.y) * (x - s.a.x) / span : std::max(s.a.y, s.b.y);
        if (h <= yMax && (!found || h > y)) {
            y = h;
            found = true;
        }
    }
    return found;
}

float AutoDriver::PredictLanding(engine::Vec2 p, engine::Vec2 v, float drag, engine::Vec2 g,
                                 float clearance) const {
    const float dt = engine::Time::FixedDeltaTime() > 0 ? engine::Time::FixedDeltaTime() : 0.02f;
    const int steps = static_cast<int>(m_settings.horizon / dt);
    // The same integration Box2D does: velocity from gravity, then drag, then position.
    for (int i = 1; i <= steps; ++i) {
        v = (v + g * dt) * (1.0f / (1.0f + dt * drag));
        p = p + v * dt;
        float ground = 0;
        // Looking up to 0.5 above the origin still finds ground the car sank into during a step,
        // while surfaces higher overhead are ignored.
        if (GroundBelow(p.x, p.y + 0.5f, ground) && p.y - clearance <= ground) {
            return static_cast<float>(i) * dt;
        }
    }
    return kNever;
}
