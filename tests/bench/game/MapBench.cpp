#include "game/base/EndlessSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/world/MapComponents.h"
#include "game/world/MapCtrl.h"
#include "game/world/PropComponents.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Streams one shipped endless piece from the pool: take it, place it after the last one and
// activate it (its colliders join the physics world, its props are drawn), and every fifth
// piece return the five oldest. The pool is warm, so no piece is created in the loop. The world
// steps between pieces as in the game (Box2D settles new proxies in its step), outside the timing.
void BM_StreamOnePieceFromThePool(benchmark::State& state) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterMapComponents();
    RegisterPropComponents();
    engine::Assets::SetRoot(engine::Assets::FindRoot({}));
    auto setting = engine::Assets::Load<EndlessSetting>("Setting/EndlessSetting");
    if (!setting) {
        state.SkipWithError("no endless tuning");
        return;
    }
    engine::Scene scene;
    scene.MakeCurrent();
    engine::PhysicsWorld& world = engine::PhysicsWorld::For(scene);
    auto holder = engine::GameObject::CreateDetached("GameMain");
    holder->SetActive(false);
    GameMain* game = holder->AddComponent<GameMain>();
    GameMain::Ins = game;
    game->EndlessSetting = setting.get();
    game->CurrMode = GameMain::GameMode::Endless;
    game->MapParent = engine::GameObject::Create("Maps");
    MapCtrl::Run().CurrDiff = static_cast<std::int32_t>(state.range(0));
    MapCtrl::LoadStartMap(0);
    for (int i = 0; i < 400; ++i) {
        MapCtrl::GoNext(1); // every piece the loop needs now exists in the pool
        world.Step(0.02f);
    }
    for (auto _ : state) {
        MapCtrl::GoNext(1);
        state.PauseTiming();
        world.Step(0.02f);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(MapCtrl::Run().Position);
    MapCtrl::Recycle();
    MapCtrl::Run().pool.ClearAll();
    RunState::Current().Reset();
    GameMain::Ins = nullptr;
    engine::Assets::Reset();
}
BENCHMARK(BM_StreamOnePieceFromThePool)
    ->Arg(0)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
