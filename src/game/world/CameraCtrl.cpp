/*
 * Aims a scene camera at a car from the start of a run until its end. Events pick the target and
 * switch watching on and off; LateUpdate then either just turns the camera or hands the car's
 * position to Frame. Frame works out goals for lead, centre shift and pull-back and eases stored
 * values towards them, so its result depends on earlier frames.
 */
#include "game/world/CameraCtrl.h"

#include "game/base/EventManager.h"
#include "game/core/GameMain.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

// `m_registered` stays false in the copy, so the copy's own Awake registers its handlers.
CameraCtrl::CameraCtrl(const CameraCtrl& other)
    : engine::Component(other), player(other.player), Tiaozheng(other.Tiaozheng), distance(other.distance),
      carLow(other.carLow), lookAhead(other.lookAhead), leadSpeed(other.leadSpeed),
      ghostRange(other.ghostRange), maxDistance(other.maxDistance), settle(other.settle),
      minWidth(other.minWidth) {}

CameraCtrl::~CameraCtrl() {
    Unregister();
}

void CameraCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "player", player);
    engine::Field(v, "Tiaozheng", Tiaozheng);
    engine::Field(v, "distance", distance);
    engine::Field(v, "carLow", carLow);
    engine::Field(v, "lookAhead", lookAhead);
    engine::Field(v, "leadSpeed", leadSpeed);
    engine::Field(v, "ghostRange", ghostRange);
    engine::Field(v, "maxDistance", maxDistance);
    engine::Field(v, "settle", settle);
    engine::Field(v, "minWidth", minWidth);
}

void CameraCtrl::Awake() {
    if (m_registered) {
        return;
    }
    m_registered = true;
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &CameraCtrl::GameOver);
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &CameraCtrl::GameOver);
    EventManager::RegisterEvent(EventKey::PLAYERISLOAD, this, &CameraCtrl::GameStart);
}

// Runs from both OnDestroy and the destructor; the flag makes the second call do nothing.
void CameraCtrl::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &CameraCtrl::GameOver);
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &CameraCtrl::GameOver);
    EventManager::UnRegisterEvent(EventKey::PLAYERISLOAD, this, &CameraCtrl::GameStart);
}

void CameraCtrl::OnDestroy() {
    Unregister();
}

// When neither branch matches, such as a second camera with no racing ghost, `player` keeps its
// earlier value and watching still starts.
void CameraCtrl::GameStart(EventMessageArgs* a) {
    (void)a;
    if (const GameMain* main = GameMain::Ins) {
        if (CompareTag("MainCamera")) {
            player = main->CurrPlayer;
        } else if (main->CurrMode == GameMain::GameMode::Racing && main->CurrGhostPlayer) {
            player = main->CurrGhostPlayer;
        }
    }
    isStart = true;
    m_snap = true;
}

void CameraCtrl::GameOver(EventMessageArgs* a) {
    (void)a;
    isStart = false;
}

void CameraCtrl::LateUpdate() {
    engine::GameObject* target = player.Get();
    if (!target || !(Tiaozheng || isStart)) {
        return;
    }
    if (distance > 0) {
        Frame(target->transform().Position(), engine::Time::DeltaTime());
    } else {
        transform().LookAt(target->transform().Position());
    }
}

void CameraCtrl::Frame(const engine::Vec3& car, float dt) {
    // Lead in the direction of travel, by the car's speed along x.
    const float speed = dt > 0 && !m_snap ? (car.x - m_lastCar.x) / dt : 0.0f;
    // On a snap frame the speed above counts as 0, since the last position may belong to an
    // earlier run.
    m_lastCar = car;
    // With leadSpeed 30 and lookAhead 6, 15 units/s leads by 3 and -60 units/s by -6.
    const float lead = leadSpeed > 0 ? std::clamp(speed / leadSpeed, -1.0f, 1.0f) * lookAhead : lookAhead;

    // Narrow screens stand further back, so as much of the track ahead shows on every phone.
    const engine::Camera* camera = GetComponent<engine::Camera>();
    const float aspect = camera ? camera->aspect() : 9.0f / 16.0f;
    // Half the picture's width per unit of distance: 60 degrees at 9/16 gives 0.577 * 0.5625 =
    // 0.325. The floor keeps the divisions below finite.
    const float halfTan =
        std::max(0.05f, std::tan(engine::kDeg2Rad * (camera ? camera->fieldOfView() : 60.0f) / 2) * aspect);
    const float base = std::max(distance, minWidth / (2 * halfTan));

    // A near ghost: the view's centre moves halfway towards it and the camera pulls back until
    // both cars and a margin around them fit across the picture.
    float centreX = 0, centreY = 0, pullBack = 0;
    const GameMain* main = GameMain::Ins;
    const engine::GameObject* ghost =
        main && main->CurrMode == GameMain::GameMode::Racing ? main->CurrGhostPlayer.Get() : nullptr;
    // A camera that watches the ghost itself has it as `player` and skips this.
    if (ghost && ghost != player.Get() && ghostRange > 0) {
        const engine::Vec3 g = ghost->transform().Position();
        const float dx = g.x - car.x;
        if (std::abs(dx) < ghostRange) {
            // The lead is added later, so the settled shift is (dx + lead) / 2: dx 10 and lead 6
            // give 8.
            centreX = dx / 2 - lead / 2;
            centreY = (g.y - car.y) / 2;
            const float needed = (std::abs(dx) / 2 + 4.0f) / halfTan;
            // For dx 12 `needed` is 10 / 0.325 = 30.8; with base 20 and maxDistance 28 the
            // pull-back is cut to 8. The inner max keeps the clamp's bounds in order when
            // maxDistance is below base.
            pullBack = std::clamp(needed - base, 0.0f, std::max(0.0f, maxDistance - base));
        }
    }

    // Exponential easing keeps the pace independent of frame rate: settle 0.35 at dt 1/60 closes
    // nearly 5% of the gap.
    const float k = m_snap || settle <= 0 ? 1.0f : 1.0f - std::exp(-dt / settle);
    m_lead += (lead - m_lead) * k;
    m_centreX += (centreX - m_centreX) * k;
    m_centreY += (centreY - m_centreY) * k;
    m_pullBack += (pullBack - m_pullBack) * k;
    m_snap = false;

    // The car sits at `carLow` of the picture's height, whatever the phone's shape.
    const float back = base + m_pullBack;
    const float halfHeight = back * halfTan / aspect;
    // carLow 0.25 raises the camera by half of halfHeight, which puts the car a quarter of the way
    // up.
    const float up = (0.5f - std::clamp(carLow, 0.0f, 1.0f)) * 2 * halfHeight;
    transform().SetPosition({car.x + m_lead + m_centreX, car.y + up + m_centreY, car.z - back});
    transform().SetRotation(engine::Quat::Identity());
}

void CameraCtrl::ClosePost() {
    for (engine::Bloom* bloom : gameObject().GetComponents<engine::Bloom>()) {
        bloom->SetEnabled(false);
    }
}
