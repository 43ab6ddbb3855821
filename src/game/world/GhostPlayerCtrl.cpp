/*
 * Drives a ghost car along the samples in Run().Record by setting its transform directly in each
 * physics step. CreatePlayer stores the depth and instantiates the template, Awake places the
 * ghost at the first sample, and FixedUpdate picks a new target every 10 steps and moves toward it
 * in equal parts. Die ends the replay, called by an event or by FixedUpdate when the record has
 * run out. Record must be filled before the ghost awakes.
 */
#include "game/world/GhostPlayerCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/WheelCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"

#include <string>

GhostPlayerCtrl::RunData& GhostPlayerCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

constexpr int kStepsPerSample = 10;
// Samples the replay runs on past the last one before it ends.
constexpr int kSamplesAfterEnd = 5;
constexpr float kTurnFactor = 0.1f;

} // namespace

// Playback counters and m_registered start afresh, so a copy begins at the first sample and its
// destructor unregisters nothing it did not register.
GhostPlayerCtrl::GhostPlayerCtrl(const GhostPlayerCtrl& other)
    : engine::Component(other), m_Body(other.m_Body), ID(other.ID) {}

GhostPlayerCtrl::~GhostPlayerCtrl() {
    Unregister();
}

void GhostPlayerCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "m_Body", m_Body);
    engine::Field(v, "ID", ID);
}

engine::GameObject* GhostPlayerCtrl::CreatePlayer(std::int32_t carId, std::int32_t ZPos) {
    // Must be set before the ghost exists, because Awake reads it for the depth. It stays changed
    // even if loading fails.
    Run().startZPos = ZPos;
    const std::string path = engine::Format(GameMain::GhostPlayerPath, carId);
    const auto ghost = engine::Assets::Load<engine::Template>(path);
    if (!ghost || engine::Scene::Current() == nullptr) {
        engine::Log::Error("no ghost car " + path);
        return nullptr;
    }
    return engine::Instantiate(*ghost->root());
}

void GhostPlayerCtrl::Awake() {
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &GhostPlayerCtrl::Die);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &GhostPlayerCtrl::Die);
    EventManager::RegisterEvent(EventKey::REVIVE, this, &GhostPlayerCtrl::Die);
    m_registered = true;

    engine::Transform& t = transform();
    // aPos stays zero here, so the ghost holds its position. FixedUpdate still counts, and with 0
    // samples it ends the replay once index reaches 6, at fram 50.
    if (Run().Record.empty()) {
        // Nothing to follow: the ghost stays where its template put it and ends as a run would.
        engine::Log::Warning("ghost car " + std::to_string(ID) + " has no record to replay");
        const engine::Vec3 p = t.Position();
        t.SetPosition({p.x, p.y, static_cast<float>(Run().startZPos)});
        return;
    }
    const engine::Vec3 first = Run().Record.front();
    t.SetPosition({first.x, first.y + 2, static_cast<float>(Run().startZPos)});
    t.SetEulerAngles({0, 0, first.z});
}

void GhostPlayerCtrl::FixedUpdate() {
    if (m_dead) {
        return;
    }
    engine::Transform& t = transform();
    // At fram 0 index becomes 1, since Awake already used sample 0; at fram 10 it becomes 2. With
    // 3 samples the end test, index > 8, first holds at fram 80.
    if (fram % kStepsPerSample == 0) {
        ++index;
        const auto samples = static_cast<std::int32_t>(Run().Record.size());
        if (index < samples) {
            const engine::Vec3 next = Run().Record[static_cast<std::size_t>(index)];
            const engine::Vec3 target{next.x, next.y, static_cast<float>(Run().startZPos)};
            // Measured from where the ghost is now, not from the previous sample, so a deviation
            // is made up within the next segment. The 2 units of extra height from Awake thus
            // vanish over the first 10 steps, 0.2 per step.
            aPos = (target - t.Position()) / static_cast<float>(kStepsPerSample);
            aRte = next.z;
        } else if (index > samples + kSamplesAfterEnd) {
            // ID is not checked, so a ghost with any car number posts this when its record runs
            // out.
            EventManager::PostEvent(EventKey::TEACHVIDEOOVER);
            Die(nullptr);
            return;
        }
    }
    // Past the last sample the ghost keeps its last movement until the replay ends.
    t.SetPosition(t.Position() + aPos);
    // Each step turns a tenth of the remaining angle, which smooths the turn but lags behind the
    // sample: from 0 toward 20 degrees it gives 2, then 3.8, and about 13 after ten steps.
    t.SetRotation(engine::Quat::Slerp(t.Rotation(), engine::Quat::Euler(0, 0, aRte), kTurnFactor));
    ++fram;
}

void GhostPlayerCtrl::OnCollisionEnter2D(const engine::Collision2D&) {
    // Only the change from no contact to one shakes the body; a second overlapping contact just
    // raises the count.
    if (collNum == 0) {
        if (WheelCtrl* body = m_Body.Get()) {
            body->BodyShake();
        }
    }
    ++collNum;
}

void GhostPlayerCtrl::OnCollisionExit2D(const engine::Collision2D&) {
    --collNum;
}

void GhostPlayerCtrl::Die(EventMessageArgs*) {
    m_dead = true;
    Unregister();
    engine::GameObject& ghost = gameObject();
    if (ghost.scene() != nullptr && !ghost.IsDestroying()) {
        ghost.scene()->Destroy(&ghost);
    }
}

void GhostPlayerCtrl::OnDestroy() {
    Unregister();
}

void GhostPlayerCtrl::Unregister() {
    if (!m_registered) {
        return;
    }
    // Cleared first, so the calls from Die, OnDestroy and the destructor unregister only once
    // between them.
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &GhostPlayerCtrl::Die);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &GhostPlayerCtrl::Die);
    EventManager::UnRegisterEvent(EventKey::REVIVE, this, &GhostPlayerCtrl::Die);
}
