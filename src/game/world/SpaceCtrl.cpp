/*
 * Keeps the object at a fixed x distance from the car while a run is on. Awake stores the start
 * position, GameStart measures dir from it, and LateUpdate applies dir.x until StopFollow clears
 * isStart.
 */
#include "game/world/SpaceCtrl.h"

#include "game/base/EventManager.h"
#include "game/core/GameMain.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void SpaceCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Tiaozheng", Tiaozheng);
}

void SpaceCtrl::Awake() {
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &SpaceCtrl::StopFollow);
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &SpaceCtrl::StopFollow);
    EventManager::RegisterEvent(EventKey::PLAYERISLOAD, this, &SpaceCtrl::GameStart);
    startPosition = transform().Position();
}

void SpaceCtrl::OnDestroy() {
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &SpaceCtrl::StopFollow);
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &SpaceCtrl::StopFollow);
    EventManager::UnRegisterEvent(EventKey::PLAYERISLOAD, this, &SpaceCtrl::GameStart);
}

void SpaceCtrl::GameStart(EventMessageArgs* a) {
    (void)a;
    player = GameMain::Ins ? GameMain::Ins->CurrPlayer : engine::Ref<engine::GameObject>();
    if (player) {
        // With the start at x = 2 and the car at x = 5, dir.x is -3, so a car at x = 20 puts the
        // backdrop at x = 17.
        dir = startPosition - player->transform().Position();
    }
    transform().SetPosition(startPosition);
    isStart = true;
}

void SpaceCtrl::StopFollow(EventMessageArgs* a) {
    (void)a;
    isStart = false;
}

void SpaceCtrl::LateUpdate() {
    const engine::Vec3 here = transform().Position();
    if (Tiaozheng) {
        // Both values are refreshed here, so following resumes from the adjusted place once the
        // switch is off.
        startPosition = here;
        if (player) {
            dir = here - player->transform().Position();
        }
        return;
    }
    if (isStart && player) {
        transform().SetPosition({dir.x + player->transform().Position().x, here.y, here.z});
    }
}
