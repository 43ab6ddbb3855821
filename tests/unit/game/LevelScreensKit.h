#pragma once

// The level selection, the chapter star pop-up and the chapter gifts over their shipped
// templates: a game controller that never started (inactive) with small tuning, an in-memory
// store, a fixed wall clock, the screen manager and a loopback ranking server. The screens these
// open but do not own ("UI/UI_ADSTip", "UI/UI_LevelPlay", "UI/UI_Look") are stand-ins.
#include "LoopbackHttp.h"
#include "UiTestKit.h"
#include "game/core/CarSetting.h"
#include "game/core/GameMain.h"
#include "game/core/GameSetting.h"
#include "game/core/LevelSetting.h"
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
#include <sstream>
#include <string>

namespace halvex_test {

inline std::string ReadShippedAsset(const std::string& relative) {
    std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A screen template that only opens: a root with UIBase and, for the key prompt, its "Tip".
inline std::string StandInScreen(const std::string& name) {
    return "{\"name\": \"" + name +
           "\", \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1]}, \"components\": [{\"type\": "
           "\"UIBase\"}], \"children\": [{\"name\": \"Bg\", \"rect\": {}, \"children\": [{\"name\": \"Tip\", "
           "\"rect\": {}}]}]}";
}

/// The player's world of these screens: an in-memory store, a fixed wall clock, small tuning (or
/// the shipped level tuning), a game controller that never started and a loopback ranking
/// server. Made after the scene's screen root, destroyed before it.
struct LevelWorld {
    static constexpr std::int64_t kNow = 638'000'000'000'000'000; ///< ticks of the fixed wall clock

    explicit LevelWorld(const LevelSetting* shipped = nullptr) {
        store = engine::SettingsStore::InMemory();
        engine::SettingsStore::SetShared(store.get());
        GameMain::NowSource = [this] { return engine::DateTime::FromTicks(now); };
        cars.Players.resize(8);
        game.MapColor.resize(8);
        game.MaxKey = 5;
        game.Max_ADSKey = 10;
        game.KeyTime = 10;
        game.ADSKey = 2;
        if (shipped) {
            levels = *shipped;
        } else {
            // Chapter 0: four levels with a gift of each kind; chapter 1: a gift of a kind nobody
            // knows; chapter 2: eight levels.
            levels.Units.resize(3);
            levels.Units[0].Levels.resize(4);
            levels.Units[0].Gifts = {
                {1, TaskAward::Gold, 50}, {2, TaskAward::Car, 3}, {3, TaskAward::Theme, 2}};
            levels.Units[1].Levels.resize(4);
            levels.Units[1].Gifts = {{1, static_cast<TaskAward>(7), 9}};
            levels.Units[2].Levels.resize(8);
            levels.Units[2].Gifts = {{3, TaskAward::Gold, 10}};
        }
        holder = engine::GameObject::CreateDetached("GameMain");
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        main->CarSetting = &cars;
        main->GameSetting = &game;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
        net = std::make_unique<OrvelBasic::Common::NetMgr>(http.Base() + "/gamestatic.asmx/GameStaticData");
        rank = std::make_unique<RankConnect>(*net);
        main->RankConnect = rank.get();
        OrvelBasic::UI::UIMain::s_gameMainSource = [] { return GameMain::Ins; };
        loaded = SeveCtrl::Load();
        mgr = std::make_unique<OrvelBasic::UI::UIMgr>(loader);
        main->UIMgr = mgr.get();
    }
    ~LevelWorld() {
        mgr.reset();
        OrvelBasic::UI::UIMain::s_gameMainSource = nullptr;
        main->RankConnect = nullptr;
        rank.reset();
        net.reset();
        GameMain::Ins = nullptr;
        holder.reset();
        GameMain::NowSource = nullptr;
        SeveCtrl::Unload();
        engine::SettingsStore::SetShared(nullptr);
        SelectLevel::isClick = false;
    }
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    std::int64_t now = kNow;
    bool loaded = false;
    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    LoopbackHttp http;
    std::unique_ptr<OrvelBasic::Common::NetMgr> net;
    std::unique_ptr<RankConnect> rank;
    engine::AssetLoader loader;
    std::unique_ptr<OrvelBasic::UI::UIMgr> mgr;
};

/// The screen and component registrations these screens need.
inline void RegisterLevelScreenComponents() {
    RegisterScreenComponents();
    ENGINE_REGISTER_COMPONENT(StarCtrl);
}

class LevelScreens : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        RegisterLevelScreenComponents();
        for (const char* name : {"UI_Level", "UI_LevelPage", "UI_LevelButton", "UI_USS", "UI_Award"}) {
            WriteAsset(std::string("UI/") + name, ReadShippedAsset(std::string("UI/") + name + ".json"));
        }
        for (int u = 0; u < 5; ++u) {
            const std::string path = "USS/USS_" + std::to_string(u);
            WriteAsset(path, ReadShippedAsset(path + ".json"));
        }
        std::ofstream(assetsDir / "USS" / "Star.png", std::ios::binary) << ReadShippedAsset("USS/Star.png");
        for (const char* name : {"UI_ADSTip", "UI_LevelPlay", "UI_Look"}) {
            WriteAsset(std::string("UI/") + name, StandInScreen(name));
        }
        MakeCanvas();
        world = std::make_unique<LevelWorld>();
        ASSERT_TRUE(world->loaded);
        mgr = world->mgr.get();
        main = world->main;
        driver = std::make_unique<OrvelBasic::UI::ScreenDriver>(scene, *mgr);
    }

    void TearDown() override {
        driver.reset();
        world.reset();
        UiScene::TearDown();
    }

    /// Quits and starts again on the same store: the tables are read back.
    void Reload() {
        SeveCtrl::Unload();
        ASSERT_TRUE(SeveCtrl::Load());
    }

    static void SetKeys(std::int32_t keys) { SeveCtrl::SeveInfo(GameInfo::TheKey, keys); }
    static std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }
    static std::int64_t Minutes(double m) { return static_cast<std::int64_t>(m * 60.0 * 10'000'000.0); }

    std::unique_ptr<LevelWorld> world;
    OrvelBasic::UI::UIMgr* mgr = nullptr;
    GameMain* main = nullptr;
    std::unique_ptr<OrvelBasic::UI::ScreenDriver> driver;
};

} // namespace halvex_test
