// One fixed step of an endless run: the shipped pieces of a difficulty step laid by the streamer
// up to the most a run holds (18: the 19th placed makes the streamer return the five oldest),
// with their props and moving obstacles, and the free car driven by the automatic driver. Budget:
// under 0.1 ms per step (median), and no heap allocation in a step in which no event is posted
// (a posted event copies the handler list and fills its payload; those steps are counted apart).
// The driver decides outside the timing, as a player's input would come from outside the step.

#include "game/base/CarSetting.h"
#include "game/base/EndlessSetting.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameComponents.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/world/AutoDriver.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "support/CountingAllocator.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderComponents.h"
#include "engine/store/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

/// The most pieces a run keeps placed: the streamer releases five as soon as 19 are.
constexpr std::size_t kPlaced = 18;
/// Steps driven before the measurement.
constexpr int kWarmUpSteps = 2000;
/// How far before a piece's origin its ground may begin to touch the car, world units.
constexpr float kApproach = 12;

/// An endless run in a world of its own: the game controller's fields the run reads, the pieces,
/// the car and a driver. A life ends with a crash or just before the car reaches the piece whose
/// touch makes the streamer place more; then a new life starts.
class EndlessRun {
public:
    explicit EndlessRun(std::int32_t step) : m_step(step) {
        engine::SettingsStore::SetShared(m_store.get());
        RunState::Current().Reset();
        m_scene.MakeCurrent();
        engine::PhysicsWorld::For(m_scene).Attach(m_loop);
        if (!m_language || m_language->Setting.empty() || !m_endless || !m_levels || !m_racing) {
            return;
        }
        m_holder->SetActive(false);
        m_main = m_holder->AddComponent<GameMain>();
        GameMain::Ins = m_main;
        m_main->CarSetting = &m_language->Setting[0].CarSetting;
        m_main->GameSetting = &m_language->Setting[0].GameSetting;
        m_main->EndlessSetting = m_endless.get();
        m_main->LevelSetting = m_levels.get();
        m_main->RacingSetting = m_racing.get();
        m_main->CurrMode = GameMain::GameMode::Endless;
        m_main->CurrState = GameMain::GameState::Play;
        m_main->MapParent = engine::GameObject::Create("Maps");
        MapCtrl::NowTicks = [] { return std::int64_t{638000000000000000}; };
        for (EventKey key : EventKey::All) {
            m_listeners.emplace_back(
                key, EventManager::RegisterEvent(key, [this](EventMessageArgs*) { ++m_events; }));
        }
        m_listeners.emplace_back(
            EventKey::GAMEOVER,
            EventManager::RegisterEvent(EventKey::GAMEOVER, [this](EventMessageArgs*) { m_over = true; }));
        NewLife();
    }

    ~EndlessRun() {
        for (const auto& [key, handler] : m_listeners) {
            EventManager::UnRegisterEvent(key, handler);
        }
        m_driver.reset();
        MapCtrl::Recycle();
        MapCtrl::Run().pool.ClearAll();
        MapCtrl::NowTicks = nullptr;
        GameMain::Ins = nullptr;
        RunState::Current().Reset();
        engine::SettingsStore::SetShared(nullptr);
        engine::Input::Reset();
    }

    /// The shipped tuning and car were loaded.
    bool Valid() const { return m_main && m_car; }

    /// A fresh chain of kPlaced pieces from x = 0 and a new car on the first, as an endless start.
    void NewLife() {
        if (engine::GameObject* car = m_car.Get()) {
            car->GetComponent<PlayerCtrl>()->Die(nullptr);
        }
        MapCtrl::Recycle();
        MapCtrl::Run().CurrDiff = m_step;
        m_main->MapPath = "AllMaps/Endless/Map" + std::to_string(m_step) + "/Map{0}";
        MapCtrl::LoadStartMap(0);
        MapCtrl::GoNext(static_cast<std::int32_t>(kPlaced) - 6);
        const auto tpl = engine::Assets::Load<engine::Template>("Player/Player0");
        m_car = engine::Ref<engine::GameObject>(tpl ? engine::Instantiate(*tpl->root()) : nullptr);
        m_main->CurrPlayer = m_car;
        m_driver = std::make_unique<AutoDriver>();
        m_driver->SetCar(m_car.Get());
        m_over = false;
        // The old car goes and the new one starts, outside the measured steps.
        m_loop.Frame(0.02);
        ++m_lives;
    }

    /// Called before each measured step: a new life when the last one ended, then the input. A
    /// life also ends before the car reaches the piece whose touch makes the streamer place more
    /// (streaming one piece is measured by the map benchmark).
    void Prepare() {
        const std::size_t streamAt = kPlaced - 9; // touching piece k places k - CurrInt + 10 more
        const engine::GameObject* car = m_car.Get();
        if (m_over || !car || MapCtrl::Run().CurrMaps.size() != kPlaced ||
            car->transform().Position().x >
                MapCtrl::Run().CurrMaps[streamAt]->transform().Position().x - kApproach) {
            NewLife();
        }
        engine::Input::BeginFrame();
        m_driver->Tick();
    }

    /// One frame of one fixed step (no drawing is attached).
    void Step() { m_loop.Frame(0.02); }

    std::int64_t events() const { return m_events; }
    std::int64_t lives() const { return m_lives; }

private:
    std::int32_t m_step;
    std::unique_ptr<engine::SettingsStore> m_store = engine::SettingsStore::InMemory();
    std::shared_ptr<LanguageSetting> m_language =
        engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    std::shared_ptr<EndlessSetting> m_endless =
        engine::Assets::Load<EndlessSetting>("Setting/EndlessSetting");
    std::shared_ptr<LevelSetting> m_levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting");
    std::shared_ptr<RacingSetting> m_racing = engine::Assets::Load<RacingSetting>("Setting/RacingSetting");
    engine::Scene m_scene;
    engine::Loop m_loop{m_scene};
    std::unique_ptr<engine::GameObject> m_holder = engine::GameObject::CreateDetached("GameMain");
    GameMain* m_main = nullptr;
    engine::Ref<engine::GameObject> m_car;
    std::unique_ptr<AutoDriver> m_driver;
    std::vector<std::pair<EventKey, EventHandler>> m_listeners; ///< every event, then the crash
    std::int64_t m_events = 0;
    std::int64_t m_lives = 0;
    bool m_over = false;
};

void BM_EndlessFixedStep(benchmark::State& state) {
    engine::RegisterRenderComponents(); // the App registers them in the game
    RegisterGameComponents();
    engine::Assets::SetRoot(engine::Assets::FindRoot({}));
    {
        EndlessRun run(static_cast<std::int32_t>(state.range(0)));
        if (!run.Valid()) {
            state.SkipWithError("the shipped tuning or car cannot be loaded");
            return;
        }
        // Some driving first: the physics world's lists and pools grow to what a run needs.
        for (int i = 0; i < kWarmUpSteps; ++i) {
            run.Prepare();
            run.Step();
        }
        std::int64_t quietSteps = 0, quietAllocations = 0, eventSteps = 0, streamSteps = 0;
        for (auto _ : state) {
            state.PauseTiming();
            run.Prepare();
            const std::int64_t events = run.events();
            const std::int32_t placedBefore = MapCtrl::Run().CurrInt;
            const std::int64_t before = halvex_test::allocations.load();
            halvex_test::countAllocations = true;
            state.ResumeTiming();
            run.Step();
            state.PauseTiming();
            halvex_test::countAllocations = false;
            streamSteps += MapCtrl::Run().CurrInt != placedBefore ? 1 : 0;
            if (run.events() == events) {
                ++quietSteps;
                quietAllocations += halvex_test::allocations.load() - before;
            } else {
                ++eventSteps;
            }
            state.ResumeTiming();
        }
        state.counters["allocs_per_quiet_step"] = static_cast<double>(quietAllocations) /
                                                  static_cast<double>(std::max<std::int64_t>(quietSteps, 1));
        state.counters["quiet_steps"] = static_cast<double>(quietSteps);
        state.counters["event_steps"] = static_cast<double>(eventSteps);
        state.counters["stream_steps"] = static_cast<double>(streamSteps);
        state.counters["lives"] = static_cast<double>(run.lives());
    }
    engine::Assets::Reset();
}
BENCHMARK(BM_EndlessFixedStep)
    ->Arg(0)
    ->Arg(5)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
