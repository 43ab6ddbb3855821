/*
 * Lays out the current racing level by handing MapPieceLoader the map path, the piece count and
 * the run's track state, and tears it down through that same state. LoadMap and DestoryMaps are
 * static and share Run(), so a teardown works on what the load recorded there. A placed piece acts
 * on its own: it switches on its second child at start and turns a crash into bus events.
 */
#include "game/world/RacingMapCtrl.h"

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

RacingMapCtrl::RunData& RacingMapCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

// Handed to LoadLevel as the length callback; a piece without RacingMapCtrl counts as length 0.
float RacingPieceLength(const engine::GameObject& piece) {
    const auto* map = piece.GetComponent<RacingMapCtrl>();
    return map ? map->Long : 0.0f;
}

} // namespace

void RacingMapCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "Long", Long);
}

void RacingMapCtrl::LoadMap() {
    const GameMain* game = GameMain::Ins;
    if (!game || !game->RacingSetting) {
        engine::Log::Error("RacingMapCtrl.LoadMap: no racing tuning");
        return;
    }
    const auto& racing = game->RacingSetting->Racing;
    // The unit must be tested first: || stops at the first failure, so an invalid CurrUnits never
    // indexes `racing` for its level count.
    if (game->CurrUnits < 0 || static_cast<std::size_t>(game->CurrUnits) >= racing.size() ||
        game->CurrLevel >= racing[static_cast<std::size_t>(game->CurrUnits)].Levels.size()) {
        engine::Log::Error(engine::Format("RacingMapCtrl.LoadMap: no racing level {0}_{1}", game->CurrUnits,
                                          game->CurrLevel));
        return;
    }
    const ALevelMap& level = racing[static_cast<std::size_t>(game->CurrUnits)].Levels[game->CurrLevel];
    MapPieceLoader::LoadLevel(game->MapPath, level.MapNum, Run().Position, Run().LevelMaps,
                              &RacingPieceLength);
}

void RacingMapCtrl::DestoryMaps() {
    MapPieceLoader::DestroyLevel(Run().Position, Run().LevelMaps);
}

void RacingMapCtrl::Start() {
    const auto& children = gameObject().children();
    if (children.size() > 1) {
        children[1]->SetActive(true);
    }
}

void RacingMapCtrl::OnCollisionEnter2D(const engine::Collision2D& collision) {
    // INITROTATE goes out ahead of GAMEOVER, so unbanked turns are dropped before the end of the
    // run is announced.
    if (collision.collider().CompareTag("Die") && gameObject().CompareTag("Map")) {
        EventManager::PostEvent(EventKey::INITROTATE);
        EventManager::PostEvent(EventKey::GAMEOVER);
    }
}
