#pragma once

// The level selection, the chapter star pop-up and the chapter gifts over their shipped
// templates: the screen world with small tuning, a fixed wall clock and a loopback ranking
// server. The screens these open but do not own ("UI/UI_ADSTip", "UI/UI_LevelPlay", "UI/UI_Look")
// are stand-ins.
#include "LoopbackHttp.h"
#include "ScreenTestKit.h"
#include "UiTestKit.h"
#include "game/base/CarSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/SelectLevel.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIMgr.h"
#include "game/world/StarCtrl.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace halvex_test {

/// A screen template that only opens: a root with UIBase and, for the key prompt, its "Tip".
inline std::string StandInScreen(const std::string& name) {
    return "{\"name\": \"" + name +
           "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1]}, \"components\": [{\"type\": "
           "\"UIBase\"}], \"children\": [{\"name\": \"Bg\", \"rect\": {}, \"children\": [{\"name\": \"Tip\", "
           "\"rect\": {}}]}]}";
}

/// Small level tuning: chapter 0 has four levels with a gift of each kind, chapter 1 a gift of a
/// kind nobody knows, chapter 2 eight levels.
inline void UseSmallLevelTuning(CarSetting& cars, GameSetting& game, LevelSetting& levels) {
    cars.Players.resize(8);
    game.MapColor.resize(8);
    game.MaxKey = 5;
    game.Max_ADSKey = 10;
    game.KeyTime = 10;
    game.ADSKey = 2;
    levels.Units.resize(3);
    levels.Units[0].Levels.resize(4);
    levels.Units[0].Gifts = {{1, TaskAward::Gold, 50}, {2, TaskAward::Car, 3}, {3, TaskAward::Theme, 2}};
    levels.Units[1].Levels.resize(4);
    levels.Units[1].Gifts = {{1, static_cast<TaskAward>(7), 9}};
    levels.Units[2].Levels.resize(8);
    levels.Units[2].Gifts = {{3, TaskAward::Gold, 10}};
}

/// The fixed wall clock the game controller reads and a loopback ranking server (hand `rank` to
/// the controller). Destroyed after the controller.
struct LevelClockAndRanking {
    static constexpr std::int64_t kNow = 638'000'000'000'000'000; ///< ticks of the fixed wall clock

    LevelClockAndRanking() {
        GameMain::NowSource = [this] { return engine::DateTime::FromTicks(now); };
        net = std::make_unique<OrvelBasic::Common::NetMgr>(http.Base() + "/gamestatic.asmx/GameStaticData");
        rank = std::make_unique<RankConnect>(*net);
    }
    ~LevelClockAndRanking() {
        rank.reset();
        net.reset();
        GameMain::NowSource = nullptr;
    }
    LevelClockAndRanking(const LevelClockAndRanking&) = delete;
    LevelClockAndRanking& operator=(const LevelClockAndRanking&) = delete;

    std::int64_t now = kNow;
    LoopbackHttp http;
    std::unique_ptr<OrvelBasic::Common::NetMgr> net;
    std::unique_ptr<RankConnect> rank;
};

/// The player's world of these screens outside a test fixture (the game program's own scene): an
/// in-memory store, small tuning (or the shipped level tuning), a game controller that never
/// started, the fixed clock and the ranking server. Made after the scene's screen root,
/// destroyed before it.
struct LevelWorld : LevelClockAndRanking {
    explicit LevelWorld(const LevelSetting* shipped = nullptr) {
        store = engine::SettingsStore::InMemory();
        engine::SettingsStore::SetShared(store.get());
        UseSmallLevelTuning(cars, game, levels);
        if (shipped) {
            levels = *shipped;
        }
        main = &InstallIdleGameMain(holder, cars, game, nullptr, levels, racing);
        main->RankConnect = rank.get();
        loaded = SeveCtrl::Load();
        mgr = std::make_unique<OrvelBasic::UI::UIMgr>(loader);
        main->UIMgr = mgr.get();
    }
    ~LevelWorld() {
        mgr.reset();
        main->RankConnect = nullptr;
        UninstallIdleGameMain(holder);
        RunState::Current().Reset();
        engine::SettingsStore::SetShared(nullptr);
    }
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    bool loaded = false;
    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    engine::AssetLoader loader;
    std::unique_ptr<OrvelBasic::UI::UIMgr> mgr;
};

/// The screen and component registrations these screens need.
inline void RegisterLevelScreenComponents() {
    RegisterScreenComponents();
    ENGINE_REGISTER_COMPONENT(StarCtrl);
}

class LevelScreens : public ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        RegisterLevelScreenComponents();
        UseShipped({"UI_Level", "UI_LevelPage", "UI_LevelButton", "UI_USS", "UI_Award", "UI_Tip"});
        for (int u = 0; u < 5; ++u) {
            const std::string path = "USS/USS_" + std::to_string(u);
            WriteAsset(path, ReadShippedAsset(path + ".json"));
        }
        std::ofstream(assetsDir / "USS" / "Star.png", std::ios::binary) << ReadShippedAsset("USS/Star.png");
        for (const char* name : {"UI_ADSTip", "UI_LevelPlay", "UI_Look"}) {
            WriteAsset(std::string("UI/") + name, StandInScreen(name));
        }
        UseSmallLevelTuning(cars, game, levels);
        world = std::make_unique<LevelClockAndRanking>();
        main->RankConnect = world->rank.get();
        ASSERT_TRUE(SeveCtrl::Load());
    }

    void TearDown() override {
        ScreenScene::TearDown();
        world.reset();
    }

    /// Quits and starts again on the same store: the tables are read back.
    void Reload() {
        SeveCtrl::Unload();
        ASSERT_TRUE(SeveCtrl::Load());
    }

    static void SetKeys(std::int32_t keys) { SeveCtrl::SeveInfo(GameInfo::TheKey, keys); }
    static std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    static std::int64_t Minutes(double m) { return static_cast<std::int64_t>(m * 60.0 * 10'000'000.0); }

    std::unique_ptr<LevelClockAndRanking> world; ///< the clock and the ranking server
};

} // namespace halvex_test
