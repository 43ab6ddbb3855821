// Temporary: drives every shipped level with the automatic driver (not registered in CMake for good).
#include "game/core/CarSetting.h"
#include "game/core/EndlessSetting.h"
#include "game/core/EventManager.h"
#include "game/core/GameMain.h"
#include "game/core/GameSetting.h"
#include "game/core/LanguageSetting.h"
#include "game/core/LevelSetting.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/world/AutoDriver.h"
#include "game/world/CarComponents.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapComponents.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/PropComponents.h"
#include "game/world/RacingMapCtrl.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderComponents.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// What one run ended with. The test judges by `success` and `over` alone; the other values are for
// the printed line: stars lit, game time, the car's last position, rotation and velocity, and the
// highest x velocity seen.
struct Result {
    bool success = false;
    bool over = false;
    float x = 0;
    float t = 0;
    int stars = 0;
    float y = 0, rot = 0, vx = 0, vy = 0, maxv = 0;
};

// Plays one level or race in a scene of its own, standing in for the game controller: it fills
// GameMain by hand, loads the map, creates the car and runs frames of 1/60 s. The run stops on
// SUCCESS, on GAMEOVER or after 60 * 90 = 5400 frames. Map lists, event handlers and GameMain::Ins
// are static, so they are taken down before returning; otherwise the next run would start with
// this one's pieces.
Result DriveOne(bool racing, int u, int l, int carNumber, const LanguageSetting& language,
                const LevelSetting& levels, const RacingSetting& racingSet, const EndlessSetting& endless) {
    Result r;
    engine::Input::Reset();
    auto scene = std::make_unique<engine::Scene>();
    scene->MakeCurrent();
    engine::Loop loop(*scene);
    engine::PhysicsWorld& world = engine::PhysicsWorld::For(*scene);
    world.Attach(loop);
    world.SetGravity({0, -9.8f});
    auto holder = engine::GameObject::CreateDetached("GameMain");
    // Switched off before the component is added, so the controller's own start-up does not run
    // over the values set below.
    holder->SetActive(false);
    GameMain* main = holder->AddComponent<GameMain>();
    GameMain::Ins = main;
    main->CarSetting = &language.Setting[0].CarSetting;
    main->GameSetting = &language.Setting[0].GameSetting;
    main->EndlessSetting = &endless;
    main->LevelSetting = &levels;
    main->RacingSetting = &racingSet;
    main->CurrMode = racing ? GameMain::GameMode::Racing : GameMain::GameMode::Level;
    main->CurrUnits = u;
    main->CurrLevel = static_cast<std::uint8_t>(l);
    main->MapParent = engine::GameObject::Create("Maps");
    TaskCtrl::CurrTask = ATask{};
    if (racing) {
        // Format fills the holes of the folder pattern only. "/Map{0}" is appended afterwards, so
        // its hole stays open for the piece number.
        main->MapPath = engine::Format(GameMain::RacingMapPath, u, l) + "/Map{0}";
        RacingMapCtrl::LoadMap();
        RacingMapCtrl::PlayerStartPosY = racingSet.Racing[u].Levels[l].StarPosY;
    } else {
        main->MapPath = engine::Format(GameMain::ChallengeMapPath, u, l) + "/Map{0}";
        LevelMapCtrl::LoadMap();
        LevelMapCtrl::PlayerStartPosY = levels.Units[u].Levels[l].StarPosY;
    }
    auto tpl = engine::Assets::Load<engine::Template>("Player/Player" + std::to_string(carNumber));
    engine::GameObject* car = engine::Instantiate(*tpl->root());
    main->CurrPlayer = car;
    auto onWin = EventManager::RegisterEvent("SUCCESS", [&](EventMessageArgs*) { r.success = true; });
    auto onOver = EventManager::RegisterEvent("GAMEOVER", [&](EventMessageArgs*) { r.over = true; });
    auto onStar = EventManager::RegisterEvent("LIGHTSTAR", [&](EventMessageArgs*) { ++r.stars; });
    auto onTeach = EventManager::RegisterEvent("TEACHING", [&](EventMessageArgs*) {});
    {
        // The inner scope ends the driver before the scene it drives in is torn down.
        AutoDriver driver;
        driver.SetCar(car);
        driver.Attach(loop, true);
        // The Ref turns false when the car is destroyed; the result then keeps the values from the
        // last frame in which it lived.
        engine::Ref<engine::GameObject> ref(car);
        for (int frame = 0; frame < 60 * 90 && !r.success && !r.over; ++frame) {
            loop.Frame(1.0 / 60);
            if (ref) {
                r.x = ref->transform().Position().x;
                r.y = ref->transform().Position().y;
                auto* rb = ref->GetComponent<engine::Rigidbody2D>();
                r.rot = rb->rotation();
                r.vx = rb->velocity().x;
                r.vy = rb->velocity().y;
                r.maxv = std::max(r.maxv, rb->velocity().x);
            }
        }
        r.t = engine::Time::GameTime();
    }
    // The handlers write to `r`, a local, so they have to be gone before this function returns.
    EventManager::UnRegisterEvent("SUCCESS", onWin);
    EventManager::UnRegisterEvent("GAMEOVER", onOver);
    EventManager::UnRegisterEvent("LIGHTSTAR", onStar);
    EventManager::UnRegisterEvent("TEACHING", onTeach);
    LevelMapCtrl::LevelMaps.clear();
    LevelMapCtrl::Position = 0;
    RacingMapCtrl::LevelMaps.clear();
    RacingMapCtrl::Position = 0;
    // The scene goes first, while GameMain::Ins is still set, so objects that look up the
    // controller during their destruction still find it. The holder was created detached and is
    // released separately.
    scene.reset();
    GameMain::Ins = nullptr;
    holder.reset();
    engine::Input::Reset();
    return r;
}

// Drives all levels and then all races, printing one line for each. Failures are counted and
// checked at the end, so one bad level does not hide the others. The environment variable MAPCAR
// chooses the car number (0 when unset), and MAPONLY limits the run to one name.
TEST(MapDriveCheck, AutoDriverFinishesEveryLevel) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterMapComponents();
    RegisterPropComponents();
    RegisterCarComponents();
    auto store = engine::SettingsStore::InMemory();
    engine::SettingsStore::SetShared(store.get());
    SeveCtrl::Unload();
    engine::Assets::SetRoot(engine::Assets::FindRoot({}));
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    auto levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting");
    auto racing = engine::Assets::Load<RacingSetting>("Setting/RacingSetting");
    auto endless = engine::Assets::Load<EndlessSetting>("Setting/EndlessSetting");
    ASSERT_TRUE(language && levels && racing && endless);
    const char* carEnv = std::getenv("MAPCAR");
    const int carNumber = carEnv ? std::atoi(carEnv) : 0;
    const char* only = std::getenv("MAPONLY");
    int fails = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const bool isRacing = kind == 1;
        const std::size_t units = isRacing ? racing->Racing.size() : levels->Units.size();
        for (std::size_t u = 0; u < units; ++u) {
            const std::size_t count = isRacing ? racing->Racing[u].Levels.size() : levels->Units[u].Levels.size();
            for (std::size_t l = 0; l < count; ++l) {
                // Kind, unit and level, counted from 0: unit 1, level 3 is "L1_3" as a level and
                // "R1_3" as a race. MAPONLY has to match this exactly.
                const std::string name = engine::Format("{0}{1}_{2}", isRacing ? "R" : "L", u, l);
                if (only && name != only) {
                    continue;
                }
                Result r = DriveOne(isRacing, static_cast<int>(u), static_cast<int>(l), carNumber, *language,
                                    *levels, *racing, *endless);
                std::printf("%s success=%d over=%d x=%.1f t=%.1f stars=%d y=%.1f rot=%.0f v=(%.1f,%.1f) maxv=%.1f\n",
                            name.c_str(), r.success, r.over, r.x, r.t, r.stars, r.y, r.rot, r.vx, r.vy, r.maxv);
                // Adds 0 only for a success without a game over. A run that used up its frames has
                // both flags false and so counts as a failure.
                fails += r.success && !r.over ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(fails, 0);
    SeveCtrl::Unload();
    // `store` is a local, so the shared pointer to it is cleared before it is destroyed.
    engine::SettingsStore::SetShared(nullptr);
}

// Drives each endless step for several lives and prints the distance covered, the crashes and the
// falls. It sets no expectation on these figures, so they have to be read from the output.
TEST(MapDriveCheck, AutoDriverOnEndlessSteps) {
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    RegisterMapComponents();
    RegisterPropComponents();
    RegisterCarComponents();
    auto store = engine::SettingsStore::InMemory();
    engine::SettingsStore::SetShared(store.get());
    SeveCtrl::Unload();
    engine::Assets::SetRoot(engine::Assets::FindRoot({}));
    auto language = engine::Assets::Load<LanguageSetting>("Setting/LanguageSetting");
    auto levels = engine::Assets::Load<LevelSetting>("Setting/LevelSetting");
    auto racing = engine::Assets::Load<RacingSetting>("Setting/RacingSetting");
    auto endless = engine::Assets::Load<EndlessSetting>("Setting/EndlessSetting");
    const char* carEnv = std::getenv("MAPCAR");
    const int carNumber = carEnv ? std::atoi(carEnv) : 0;
    for (std::size_t step = 0; step < endless->Endless.size(); ++step) {
        int crashes = 0;
        float covered = 0;
        int falls = 0;
        // The number of lives per step can be set through MAPLIVES; 6 is the default.
        const int lives = std::getenv("MAPLIVES") ? std::atoi(std::getenv("MAPLIVES")) : 6;
        for (int life = 0; life < lives; ++life) {
            engine::Input::Reset();
            auto scene = std::make_unique<engine::Scene>();
            scene->MakeCurrent();
            engine::Loop loop(*scene);
            engine::PhysicsWorld& world = engine::PhysicsWorld::For(*scene);
            world.Attach(loop);
            world.SetGravity({0, -9.8f});
            auto holder = engine::GameObject::CreateDetached("GameMain");
            holder->SetActive(false);
            GameMain* main = holder->AddComponent<GameMain>();
            GameMain::Ins = main;
            main->CarSetting = &language->Setting[0].CarSetting;
            main->GameSetting = &language->Setting[0].GameSetting;
            main->EndlessSetting = endless.get();
            main->LevelSetting = levels.get();
            main->RacingSetting = racing.get();
            main->CurrMode = GameMain::GameMode::Endless;
            main->MapParent = engine::GameObject::Create("Maps");
            TaskCtrl::CurrTask = ATask{};
            // Pieces pooled in an earlier life belonged to a scene that is gone by now, so the
            // pool is emptied before LoadStartMap can draw from it.
            MapCtrl::pool.ClearAll();
            MapCtrl::CurrDiff = static_cast<std::int32_t>(step);
            // The piece order is seeded from the game time, so each life gets its own starting
            // clock: life 2 of step 1 begins at 3.3 * 2 + 1 = 7.6. Lives differ from each other,
            // while the starting values are the same on each run of the test.
            scene->clock().time = 3.3 * life + step;
            // The lives take start pieces 0, 1 and 2 in turn.
            MapCtrl::LoadStartMap(life % 3);
            auto tpl = engine::Assets::Load<engine::Template>("Player/Player" + std::to_string(carNumber));
            engine::GameObject* car = engine::Instantiate(*tpl->root());
            main->CurrPlayer = car;
            bool over = false;
            auto onOver = EventManager::RegisterEvent("GAMEOVER", [&](EventMessageArgs*) { over = true; });
            float x = 0, y = 0;
            {
                AutoDriver driver;
                driver.SetCar(car);
                driver.Attach(loop, true);
                engine::Ref<engine::GameObject> ref(car);
                // At most 60 * 40 = 2400 frames. A life that lasts this long adds its distance but
                // no crash.
                for (int frame = 0; frame < 60 * 40 && !over; ++frame) {
                    loop.Frame(1.0 / 60);
                    if (ref) {
                        x = ref->transform().Position().x;
                        y = ref->transform().Position().y;
                    }
                }
            }
            EventManager::UnRegisterEvent("GAMEOVER", onOver);
            // The map begins at x = 0, so the last x seen serves as the distance of this life.
            covered += x;
            if (over) {
                ++crashes;
                // A game over below y = -50 is counted as a fall as well as a crash.
                falls += y < -50 ? 1 : 0;
                std::printf("  step %zu life %d crash at x=%.1f y=%.1f piece %s\n", step, life, x, y,
                            MapCtrl::CurrMap ? MapCtrl::CurrMap->gameObject().name().c_str() : "-");
            }
            MapCtrl::Recycle();
            MapCtrl::CurrMaps.clear();
            // Recycle leaves CurrMap pointing at the last touched piece, so it is reset by hand
            // before the scene that holds the piece goes.
            MapCtrl::CurrMap.Reset();
            scene.reset();
            GameMain::Ins = nullptr;
            holder.reset();
        }
        std::printf("step %zu: covered %.0f units, %d crashes (%d falls)\n", step, covered, crashes, falls);
    }
    MapCtrl::pool.ClearAll();
    SeveCtrl::Unload();
    engine::SettingsStore::SetShared(nullptr);
}

} // namespace
