/*
 * Places the time wall and moves it ahead whenever the player touches it. Init loads the jump
 * table and sets the starting x; OnTriggerEnter2D posts the time bonus and calls Next, which looks
 * up the jump with JumpFor. LastDistance carries the distance of earlier chains into that lookup.
 */
#include "game/world/TimeWallCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/world/PropLook.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

#include <cstdint>

void TimeWallCtrl::Awake() {
    if (!PropLook::HasLook(gameObject())) {
        PropLook::DressTimeWall(gameObject());
    }
}

void TimeWallCtrl::Init(float last) {
    LastDistance = last;
    const GameMain* game = GameMain::Ins;
    m_list = game && game->EndlessSetting ? game->EndlessSetting->AddTimeSet : std::vector<AddTimeSetting>{};
    const bool endless = game && game->CurrMode == GameMain::GameMode::Endless;
    float x = kAway;
    if (endless) {
        if (game->GameSetting) {
            x = game->GameSetting->TimeWallPos;
        } else {
            engine::Log::Error("TimeWallCtrl: no GameSetting, the time wall stays away");
        }
    }
    const engine::Vec3 p = transform().Position();
    transform().SetPosition({x, p.y, 0});
}

void TimeWallCtrl::Next() {
    float carX = 0;
    if (GameMain::Ins && GameMain::Ins->CurrPlayer) {
        carX = GameMain::Ins->CurrPlayer->transform().Position().x;
    }
    if (m_list.empty()) {
        engine::Log::Error("TimeWallCtrl: the jump table is empty, the time wall stays where it is");
        return;
    }
    const engine::Vec3 p = transform().Position();
    // The jump is added to the wall's own x; the car's distance only selects the row.
    transform().SetPosition({p.x + JumpFor(m_list, carX + LastDistance), p.y, p.z});
}

float TimeWallCtrl::JumpFor(const std::vector<AddTimeSetting>& table, float d) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool last = i + 1 == table.size();
        // Testing for the last row first keeps table[i + 1] inside the table. With rows starting
        // at 0 and 1000, d = 999 takes the first row and d = 1000 the second; a d below the first
        // row falls through to the last one.
        if (last || (static_cast<double>(table[i].AllDistance) <= d &&
                     d < static_cast<double>(table[i + 1].AllDistance))) {
            return static_cast<float>(table[i].Distance);
        }
    }
    return 0;
}

void TimeWallCtrl::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!other.CompareTag("Player")) {
        return;
    }
    const engine::PhysicsWorld* world = engine::PhysicsWorld::Current();
    const std::int64_t step = world ? world->stepCount() : -1;
    // Several colliders of one car can enter in the same step; only the first earns time and moves
    // the wall. Without a physics world there is no step to compare, so every entry counts.
    if (world && step == m_reachedStep) {
        return;
    }
    m_reachedStep = step;
    EventMessageArgs args;
    args.AddOrReplaceMessage(
        "time", GameMain::Ins && GameMain::Ins->GameSetting ? GameMain::Ins->GameSetting->TimeWall : 0.0f);
    args.AddOrReplaceMessage("type", std::int32_t{1});
    EventManager::PostEvent(EventKey::ADDTIME, &args);
    Next();
}
