/*
 * Lays and removes the track of the selected level and ends the run on a crash. LoadMap checks the
 * game's unit and level numbers, then hands the level's piece count to MapPieceLoader together
 * with the position and piece list in Run(). DestoryMaps passes the same two, so it takes down
 * what LoadMap laid.
 */
#include "game/world/LevelMapCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/MapPieceLoader.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"

LevelMapCtrl::RunData& LevelMapCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

// Tells the loader how long a piece is; one without a LevelMapCtrl counts as length 0.
float LevelPieceLength(const engine::GameObject& piece) {
    const auto* map = piece.GetComponent<LevelMapCtrl>();
    return map ? map->Long : 0.0f;
}

} // namespace

void LevelMapCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Long", Long);
}

void LevelMapCtrl::LoadMap() {
    const GameMain* game = GameMain::Ins;
    if (!game || !game->LevelSetting) {
        engine::Log::Error("LevelMapCtrl.LoadMap: no level tuning");
        return;
    }
    const auto& units = game->LevelSetting->Units;
    // The unit is tested before its Levels are read: with 2 units, CurrUnits 2 stops at the second
    // test. A failed check leaves the laid track untouched.
    if (game->CurrUnits < 0 || static_cast<std::size_t>(game->CurrUnits) >= units.size() ||
        game->CurrLevel >= units[static_cast<std::size_t>(game->CurrUnits)].Levels.size()) {
        engine::Log::Error(
            engine::Format("LevelMapCtrl.LoadMap: no level {0}_{1}", game->CurrUnits, game->CurrLevel));
        return;
    }
    const ALevelMap& level = units[static_cast<std::size_t>(game->CurrUnits)].Levels[game->CurrLevel];
    MapPieceLoader::LoadLevel(game->MapPath, level.MapNum, Run().Position, Run().LevelMaps,
                              &LevelPieceLength);
}

void LevelMapCtrl::DestoryMaps() {
    MapPieceLoader::DestroyLevel(Run().Position, Run().LevelMaps);
}

void LevelMapCtrl::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (collision.collider().CompareTag("Die") && gameObject().CompareTag("Map")) {
        EventManager::PostEvent(EventKey::GAMEOVER);
    }
}
