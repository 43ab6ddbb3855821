/*
 * Turns a camera toward its target late in the frame, switched on and off by game events. Awake
 * registers the handlers; GameStart picks the target and sets isStart, GameOver clears it, and
 * LateUpdate aims while isStart or Tiaozheng is set. m_registered pairs registration with removal,
 * so a second Unregister does nothing.
 */
#include "game/world/CameraCtrl.h"

#include "game/core/EventManager.h"
#include "game/core/GameMain.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Bloom.h"

// m_registered stays false here, so the copy registers for itself in Awake.
CameraCtrl::CameraCtrl(const CameraCtrl& other)
    : engine::Component(other), player(other.player), Tiaozheng(other.Tiaozheng) {}

CameraCtrl::~CameraCtrl() {
    // Covers a component destroyed without OnDestroy, so its handlers do not stay registered for a
    // dead object.
    Unregister();
}

void CameraCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "player", player);
    engine::Field(v, "Tiaozheng", Tiaozheng);
}

void CameraCtrl::Awake() {
    if (m_registered) {
        return;
    }
    m_registered = true;
    EventManager::RegisterEvent("GAMEOVER", this, &CameraCtrl::GameOver);
    EventManager::RegisterEvent("SUCCESS", this, &CameraCtrl::GameOver);
    EventManager::RegisterEvent("PLAYERISLOAD", this, &CameraCtrl::GameStart);
}

void CameraCtrl::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent("GAMEOVER", this, &CameraCtrl::GameOver);
    EventManager::UnRegisterEvent("SUCCESS", this, &CameraCtrl::GameOver);
    EventManager::UnRegisterEvent("PLAYERISLOAD", this, &CameraCtrl::GameStart);
}

void CameraCtrl::OnDestroy() {
    Unregister();
}

void CameraCtrl::GameStart(EventMessageArgs* a) {
    (void)a;
    if (const GameMain* main = GameMain::Ins) {
        if (CompareTag("MainCamera")) {
            player = main->CurrPlayer;
        } else if (main->CurrMode == GameMain::GameMode::Racing && main->CurrGhostPlayer) {
            player = main->CurrGhostPlayer;
        }
    }
    // Set even when no new target was chosen; LateUpdate skips a camera that has no player.
    isStart = true;
}

void CameraCtrl::GameOver(EventMessageArgs* a) {
    (void)a;
    isStart = false;
}

void CameraCtrl::LateUpdate() {
    engine::GameObject* target = player.Get();
    if (target && (Tiaozheng || isStart)) {
        transform().LookAt(target->transform().Position());
    }
}

void CameraCtrl::ClosePost() {
    for (engine::Bloom* bloom : gameObject().GetComponents<engine::Bloom>()) {
        bloom->SetEnabled(false);
    }
}
