#pragma once

// The world every screen test opens its screens in: a game controller that never started
// (inactive object) with tuning the fixture owns, an in-memory store, the screen root, a screen
// manager over the test's assets folder and a driver pressing buttons by name; on request the
// stand-in ad network with an ad center over rules 0 and 1.
#include "LoopbackHttp.h"
#include "UiTestKit.h"
#include "game/ads/ADCenter.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/CarSetting.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/ScreenComponents.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIMgr.h"
#include "sdk/AdNetwork.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace InformationCollection {
class ICMgr;
}

namespace halvex_test {

/// The text of `assets/<relative>` in the source tree ("" when it is missing).
inline std::string ReadShippedAsset(const std::string& relative) {
    std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The shipped screen template `assets/UI/<name>.json`.
inline std::string ReadShipped(const std::string& name) {
    return ReadShippedAsset("UI/" + name + ".json");
}

/// The stand-in network's rewarded units: "halvex_rv_1" and "halvex_rv_2".
inline constexpr std::string_view kAdUnits = R"({
    "AppID": "118245", "AppKey": "test-key",
    "RewardedVideoInfo": [ { "adUnitId": "halvex_rv_1", "awardId": "continue" },
                           { "adUnitId": "halvex_rv_2", "awardId": "bonus" } ],
    "InterstitialVideoInfo": [], "InterstitialInfo": [], "NativeInfo": [] })";
/// Rule 0 plays "halvex_rv_1", rule 1 (the second advertisement after a reward) "halvex_rv_2".
inline constexpr std::string_view kAdRules = R"({
    "ADInfo": [ {"Id": 0, "ADMgrType": 2, "ADId": "halvex_rv_1"}, {"Id": 1, "ADMgrType": 2, "ADId": "halvex_rv_2"} ],
    "RuleInfo": [ {"Id": 0, "Ads": [0]}, {"Id": 1, "Ads": [1]} ] })";

/// Makes the game controller that never started (on the inactive `holder`) with the tuning the
/// caller owns, and installs it as GameMain::Ins and the screens' controller.
inline GameMain& InstallIdleGameMain(std::unique_ptr<engine::GameObject>& holder, CarSetting& cars,
                                     GameSetting& game, LanguageSetting* languages, LevelSetting& levels,
                                     RacingSetting& racing) {
    holder = engine::GameObject::CreateDetached("GameMain");
    holder->SetActive(false);
    GameMain* main = holder->AddComponent<GameMain>();
    GameMain::Ins = main;
    main->CarSetting = &cars;
    main->GameSetting = &game;
    main->LanguageSetting = languages;
    main->LevelSetting = &levels;
    main->RacingSetting = &racing;
    OrvelBasic::UI::UIMain::s_gameMainSource = []() -> GameMain* { return GameMain::Ins; };
    return *main;
}
/// Undoes InstallIdleGameMain and destroys the controller.
inline void UninstallIdleGameMain(std::unique_ptr<engine::GameObject>& holder) {
    OrvelBasic::UI::UIMain::s_gameMainSource = nullptr;
    GameMain::Ins = nullptr;
    holder.reset();
}

/// A screen test's world. SetUp starts from a fresh run state with the save unloaded so the test
/// can size its tuning first (the save's tables follow it), then `ASSERT_TRUE(SeveCtrl::Load())`;
/// TearDown forgets the run state again.
class ScreenScene : public UiScene {
protected:
    void SetUp() override {
        RunState::Current().Reset();
        UiScene::SetUp();
        RegisterScreenComponents();
        store = engine::SettingsStore::InMemory();
        engine::SettingsStore::SetShared(store.get());
        main = &InstallIdleGameMain(holder, cars, game, &languages, levels, racing);
        MakeCanvas();
        mgr = std::make_unique<OrvelBasic::UI::UIMgr>(loader);
        main->UIMgr = mgr.get();
        driver = std::make_unique<OrvelBasic::UI::ScreenDriver>(scene, *mgr);
    }
    void TearDown() override {
        if (center && mgr) {
            // Screens let go of the ad center when they are destroyed: before the center goes.
            mgr->CloseAll(true);
            Frames(1);
        }
        driver.reset();
        mgr.reset();
        Frames(1);
        StopAds();
        GameMain::NowSource = nullptr;
        UninstallIdleGameMain(holder);
        RunState::Current().Reset();
        engine::SettingsStore::SetShared(nullptr);
        engine::Time::SetTimeScale(1);
        UiScene::TearDown();
    }

    /// Copies the shipped templates `UI/<name>` into the assets folder.
    void UseShipped(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            WriteAsset(std::string("UI/") + name, ReadShipped(name));
        }
    }
    void UseShipped(const char* name) { UseShipped({name}); }
    /// Bare screen roots at `UI/<name>` for the screens tested elsewhere.
    void UseStandIns(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            WriteAsset(std::string("UI/") + name,
                       std::string(R"({"name": ")") + name +
                           R"(", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                           "sizeDelta": [0, 0], "anchoredPosition": [0, 0]},
                           "components": [{"type": "UIBase"}], "children": []})");
        }
    }

    /// The stand-in network's settings answering at once, with three-second videos closable after two.
    static halvex::sdk::NetworkSettings InstantAds(std::uint64_t seed) {
        halvex::sdk::NetworkSettings settings;
        settings.latencyMs = 0;
        settings.seed = seed;
        settings.videoSeconds = 3;
        settings.closableAfterSeconds = 2;
        return settings;
    }
    /// Resets the stand-in ad network with `settings`; every frame then updates the ad center.
    void StartAdNetwork(const halvex::sdk::NetworkSettings& settings) {
        OrvelBasic::AD::RegisterMintegralClasses();
        OrvelBasic::AD::MSynchronizationContext::Instance().Update();
        sdk = &OrvelBasic::AD::MintegralBridge::Reset(settings);
        loop.AddInputHook([this] {
            if (center) {
                center->OnUpdate();
            }
        });
    }
    /// A new ad center over kAdRules reporting to `hub`, replacing the one before.
    void NewAdCenter(InformationCollection::ICMgr* hub = nullptr) {
        main->ADCenter = nullptr;
        center.reset();
        center = std::make_unique<OrvelBasic::AD::ADCenter>(std::vector<std::string>{}, hub);
        ASSERT_TRUE(center->LoadCfgText(kAdRules, "test"));
        main->ADCenter = center.get();
    }
    /// The stand-in network over kAdUnits answering at once and an ad center over rules 0 and 1.
    void StartAds(std::uint64_t seed, InformationCollection::ICMgr* hub = nullptr) {
        std::ofstream(assetsDir / "MintegralConfig_Android.json") << kAdUnits;
        StartAdNetwork(InstantAds(seed));
        NewAdCenter(hub);
    }
    /// Lets go of the ad center and shuts the stand-in network down (nothing when none started).
    void StopAds() {
        if (!sdk && !center) {
            return;
        }
        if (main) {
            main->ADCenter = nullptr;
        }
        center.reset();
        OrvelBasic::AD::MintegralBridge::Shutdown();
        OrvelBasic::AD::MSynchronizationContext::Instance().Update();
        sdk = nullptr;
    }

    /// Frames of `dt` until `done` holds; false after `seconds` of real time (the ad network's
    /// worker answers in real time).
    bool Until(const std::function<bool()>& done, double seconds = 5, double dt = 0.02) {
        return PumpUntil([&] { Frames(1, dt); }, done, seconds);
    }

    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LanguageSetting languages;
    LevelSetting levels;
    RacingSetting racing;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    engine::AssetLoader loader;
    std::unique_ptr<OrvelBasic::UI::UIMgr> mgr;
    std::unique_ptr<OrvelBasic::UI::ScreenDriver> driver;
    halvex::sdk::AdNetwork* sdk = nullptr;
    std::unique_ptr<OrvelBasic::AD::ADCenter> center;
};

/// Whether `text` showing `value` fits its box: every character drawn on one line no wider than
/// the box (best fit may lower the size to its minimum). Leaves `value` shown.
inline ::testing::AssertionResult FitsItsBox(engine::Text* text, const std::string& value) {
    if (!text) {
        return ::testing::AssertionFailure() << "no text element";
    }
    text->SetText(value);
    const auto* rect = dynamic_cast<const engine::RectTransform*>(&text->transform());
    const float box = rect ? rect->rect().w : 0.0f;
    const int count = text->visibleCharacterCount();
    float left = 1e9f, right = -1e9f;
    for (int i = 0; i <= count; ++i) {
        const engine::Rect caret = text->CaretRect(i, 0);
        left = std::min(left, caret.x);
        right = std::max(right, caret.x);
    }
    const float width = count > 0 ? right - left : 0.0f;
    if (text->lines().size() != 1 || width > box + 0.5f) {
        return ::testing::AssertionFailure()
               << "\"" << value << "\" is " << width << " wide on " << text->lines().size()
               << " lines in a box of " << box << " at size " << text->fontSizeUsed();
    }
    return ::testing::AssertionSuccess();
}

} // namespace halvex_test
