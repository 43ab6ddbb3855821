// The shop and the lottery draw through the real game: the hall's shop button (with the "shop"
// setting on, and the waiting text with it off), choosing a car and a theme that the next runs
// use, random car choice, and three draws whose price doubles, down to a draw that stays covered.

#include "GameApp.h"
#include "ScreenScenario.h"
#include "game/base/GameSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/SelectLevel.h"
#include "game/screens/ShopItemCtrl.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Draw.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_Level.h"
#include "game/screens/UI_Shop.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/DateTime.h"
#include "engine/core/GameObject.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace halvex_test {
namespace {

// Steps shared by the shop tests. The screen getters look the screen up afresh on each call and
// give null once it is being destroyed, so a test can wait for a screen to close by comparing with
// null. A pointer kept from them is good only while that screen lives.
class Shop : public ScreenScenario {
protected:
    UI_Shop* ShopScreen() { return Find<UI_Shop>(); }
    UI_Draw* Draw() { return Find<UI_Draw>(); }

    // The automatic driver is off because these tests choose and tap for themselves; the flag
    // turns the shop setting on for this launch.
    Launch ShopSession(const std::string& language = {}) {
        Launch launch = Session(language);
        launch.autopilot = false;
        launch.flags = {{"--shop", "on"}};
        return launch;
    }
    /// Waits for the shop and for its panel to have slid in.
    bool ShopOpen() {
        // When no shop appears, the slide-in frames are skipped and the result is false. Nothing
        // is reported here, so callers wrap the call in an assertion.
        return RunUntil([&] { return ShopScreen() != nullptr; }, 30) && Frames(30);
    }
    /// The car the current run drives, -1 without one.
    std::int32_t RunCar() {
        // A current car without a PlayerCtrl also gives -1, which matches no car id the tests
        // expect.
        engine::GameObject* car = Main().CurrPlayer.Get();
        auto* ctrl = car ? car->GetComponent<PlayerCtrl>() : nullptr;
        return ctrl ? ctrl->ID : -1;
    }
    // The theme is used directly as an index into MapColor, so it must be a valid one. Red, green
    // and blue are compared on both material properties; alpha is not.
    void ExpectThemeColour(std::int32_t theme) {
        ASSERT_NE(Main().MapMat, nullptr);
        const engine::Color want = Main().GameSetting->MapColor[static_cast<std::size_t>(theme)];
        for (const char* property : {"_Color", "_GlowColor"}) {
            const engine::Color got = Main().MapMat->GetColor(property);
            EXPECT_NEAR(got.r, want.r, 1e-4) << property;
            EXPECT_NEAR(got.g, want.g, 1e-4) << property;
            EXPECT_NEAR(got.b, want.b, 1e-4) << property;
        }
    }
    // The x scale stands for the whole scale. A null component gives 0, which fails a comparison
    // with 1 or kRaised instead of crashing.
    static float ScaleOf(const engine::Component* c) { return c ? c->transform().LocalScale().x : 0; }
};

TEST_F(Shop, TheChosenCarAndThemeDriveTheNextRunsAndRandomChoicePicksAnotherOwnedCar) {
    Launch launch = ShopSession();
    launch.saved = {{GameInfo::Gold, 50}, {GameInfo::IsShopOpen, 1}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr; }, 10));
    // Won earlier from gifts: car 2 and theme 2; car 3 and theme 1 stay locked.
    SeveCtrl::SeveCar(2);
    SeveCtrl::SeveTheme(2);
    ASSERT_TRUE(Frames(30));

    ASSERT_TRUE(Screens().Press("btn_Shop")) << "the shop stays open for a player who opened it once";
    ASSERT_TRUE(ShopOpen());
    EXPECT_EQ(Find<UI_Hall>(), nullptr) << "the shop stands instead of the hall";
    UI_Shop* shop = ShopScreen();
    // The lists are indexed by car id, so Cars[2] is car 2. Matching sizes are asserted first
    // because the checks below index without a bounds test.
    ASSERT_EQ(shop->Cars.size(), Main().CarSetting->Players.size());
    EXPECT_EQ(shop->Selected(), shop->Cars[0].Get());
    EXPECT_FALSE(Shown(shop->Cars[2]->Mask));
    EXPECT_TRUE(Shown(shop->Cars[3]->Mask));
    EXPECT_EQ(TextOf(shop->Cars[3]->GetConent), Main().CarSetting->Players[3].ObContent);
    EXPECT_TRUE(Shown(shop->ThemesClose[1]));
    EXPECT_FALSE(Shown(shop->ThemesClose[2]));
    EXPECT_TRUE(Shown(shop->DrawMask)) << "50 gold does not pay a draw";

    // Locked items cannot be chosen, cover or not.
    EXPECT_FALSE(shop->SelectACar(3));
    EXPECT_FALSE(shop->SelectATheme(1));
    // Car 0 is still the saved one, so the refused choice left no trace in the save.
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastCar], 0);

    // These taps go through the real buttons; the saved ids checked below tie them to car 2 and
    // theme 2.
    ASSERT_TRUE(Screens().Press("btn_SanLunChe"));
    ASSERT_TRUE(Screens().Press("btn_Zi"));
    ASSERT_TRUE(Frames(20));
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastCar], 2);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::LastTheme], 2);
    EXPECT_NEAR(ScaleOf(shop->Cars[2].Get()), ShopItemCtrl::kRaised, 1e-3);
    EXPECT_NEAR(ScaleOf(shop->Cars[0].Get()), 1, 1e-3);
    EXPECT_NEAR(ScaleOf(shop->Themes[2].Get()), ShopItemCtrl::kRaised, 1e-3);
    EXPECT_EQ(shop->Cars[2]->Icon->color().r, 1.0f);
    EXPECT_EQ(shop->Cars[0]->Icon->color().r, UI_Shop::kUnselectedGrey);
    Shot("shop-chosen");

    // Back in the hall, an endless run through the mode pop-up drives car 2 in theme 2.
    ASSERT_TRUE(Screens().Press("btn_ShopReturn"));
    // Both conditions matter: the hall has to be back and the shop gone before the next tap.
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr && ShopScreen() == nullptr; }, 60));
    ASSERT_TRUE(Frames(20));
    ASSERT_TRUE(Screens().Press("btn_Level"));
    ASSERT_TRUE(Frames(40));
    ASSERT_TRUE(Screens().Press("btn_Chall"));
    // The current car is read only after the load event, since before it there may be no car or an
    // earlier one.
    ASSERT_TRUE(RunUntilEvent(EventKey::PLAYERISLOAD, 60));
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Endless);
    EXPECT_EQ(RunCar(), 2);
    ExpectThemeColour(2);

    // The choice is saved: after a restart, a level started from the hall's level selection uses
    // it as well.
    Launch level = ShopSession();
    // Neither the car nor the theme is listed among these saved values, so finding car 2 and theme
    // 2 in this run shows that the earlier session's choice was kept.
    level.saved = {{GameInfo::TheKey, 5}};
    level.savedText = {{GameInfoStr::MaxLevelPass, "0_1"},
                       {GameInfoStr::CurrLevel, "0_0"},
                       {GameInfoStr::LastKeyTime, std::to_string(engine::DateTime::Now().ticks)}};
    ASSERT_TRUE(Start(level));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr; }, 10));
    ASSERT_TRUE(Frames(2));
    ASSERT_TRUE(Screens().Press("btn_StartEndless"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Level>() != nullptr; }, 10));
    ASSERT_TRUE(Frames(40));
    SelectLevel* first = nullptr;
    for (SelectLevel* b : App().scene().FindObjectsOfType<SelectLevel>()) {
        // Buttons on their way out are skipped, so the tap below lands on a live one.
        if (b->Units == 0 && b->Num == 0 && !b->gameObject().IsDestroying()) {
            first = b;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Shown(first->Open));
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press(first->Open->name(), &first->gameObject()));
    ASSERT_TRUE(RunUntilEvent(EventKey::PLAYERISLOAD, 60));
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Main().CurrMode, GameMain::GameMode::Level);
    EXPECT_EQ(RunCar(), 2);
    ExpectThemeColour(2);

    // Random choice on: the runs draw among the owned cars (0 and 2), so one of them is not car 2.
    Launch random = ShopSession();
    random.start = "shop";
    ASSERT_TRUE(Start(random));
    ASSERT_TRUE(ShopOpen());
    // The pointer from the first session is stale after the restarts and has to be fetched again.
    shop = ShopScreen();
    ASSERT_FALSE(shop->Range->isOn());
    ASSERT_TRUE(engine::UIDriver(App().scene()).Press("Toggle", &shop->Range->gameObject()));
    ASSERT_TRUE(Frames(2));
    EXPECT_TRUE(Main().IsRangeCar);
    ASSERT_TRUE(Screens().Press("btn_ShopReturn"));
    ASSERT_TRUE(Frames(30));
    std::set<std::int32_t> driven;
    // Stops at the first run with car 0. If each choice were an even pick between two cars, twelve
    // runs would miss it about once in 4096 times.
    for (int run = 0; run < 12 && !driven.contains(0); ++run) {
        PostRun(EventKey::GAMESTAR, GameMain::GameMode::Endless);
        ASSERT_TRUE(Frames(60)); // a new second of game time seeds the next choice
        driven.insert(RunCar());
    }
    EXPECT_TRUE(driven.contains(0)) << "random choice never left car 2: " << ::testing::PrintToString(driven);
    // This also catches a run that had no car, because its -1 is neither 0 nor 2.
    for (std::int32_t car : driven) {
        EXPECT_TRUE(car == 0 || car == 2) << "car " << car << " is not owned";
    }
}

// The parameter is the launch language, which also goes into the picture names, so the two runs do
// not overwrite each other's files.
class ShopDraw : public Shop, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShopDraw, ThreeDrawsCostTheDoublingPriceAndGrantNewCarsUntilNoneIsLeft) {
    Launch launch = ShopSession(GetParam());
    launch.start = "shop";
    // 750 gold pays exactly three draws with a rest: 750 - 100 = 650, 650 - 200 = 450, 450 - 400 =
    // 50. The fourth would cost 800.
    launch.saved = {{GameInfo::Gold, 750}, {GameInfo::DrawNum, 0}};
    ASSERT_TRUE(Start(launch));
    // The draw's base price as the test sets it (the shipped tuning asks more).
    static ::GameSetting tuned;
    // Copying the shipped settings changes the draw price alone. The game is handed a bare
    // pointer, so the copy is static to stay valid after the test body returns, and it is filled
    // again for each language.
    tuned = *Main().GameSetting;
    tuned.DrawGold = 100;
    Main().GameSetting = &tuned;
    SeveCtrl::SeveTheme(3);
    ASSERT_TRUE(ShopOpen());
    UI_Shop* shop = ShopScreen();
    EXPECT_EQ(TextOf(shop->SGold), "750");
    EXPECT_EQ(TextOf(shop->Gold), "100");
    EXPECT_FALSE(Shown(shop->DrawMask));
    Shot("shop");

    std::int32_t gold = 750;
    for (std::int32_t price : {100, 200, 400}) {
        // Copied before the tap, because the draw marks the new car as owned; a reference would
        // then show the prize as owned beforehand.
        const std::vector<bool> before = SeveCtrl::PlayerCar();
        ASSERT_TRUE(Screens().Press("btn_Draw")) << "price " << price;
        // A negative Won() means no result yet, so the wait covers both the screen and its prize.
        ASSERT_TRUE(RunUntil([&] { return Draw() != nullptr && Draw()->Won() >= 0; }, 10));
        UI_Draw* draw = Draw();
        const std::int32_t won = draw->Won();
        ASSERT_GT(won, 0) << "car 0 is never drawn";
        EXPECT_FALSE(before[static_cast<std::size_t>(won)]) << "car " << won << " was owned already";
        EXPECT_EQ(Main().CarSetting->Players[static_cast<std::size_t>(won)].ObType, ObtainType::Lottery);
        EXPECT_TRUE(SeveCtrl::PlayerCar()[static_cast<std::size_t>(won)]);
        gold -= price;
        // Price and prize are both settled here, before the reveal is waited for; the animation
        // only shows a result that is already saved.
        EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], gold);
        if (price == 100) {
            // Mid-reveal: the box is on its way, the car still dark.
            ASSERT_TRUE(
                RunUntil([&] { return draw->Box && draw->Box->gameObject().activeInHierarchy(); }, 60));
            // Eighteen frames after the box appears the reveal must still be running. A much
            // shorter animation would fail the next check.
            ASSERT_TRUE(Frames(18));
            EXPECT_FALSE(draw->Revealed());
            Shot("draw-reveal");
        }
        ASSERT_TRUE(RunUntil([&] { return draw->Revealed(); }, 120));
        EXPECT_NEAR(draw->Box->AnchoredPosition().x, draw->DrawPos.x, 1e-3);
        EXPECT_NEAR(draw->Box->AnchoredPosition().y, draw->DrawPos.y, 1e-3);
        EXPECT_TRUE(draw->Rank && draw->Rank->gameObject().activeInHierarchy());
        // Full red means the car is no longer darkened, in contrast to the mid-reveal picture.
        EXPECT_EQ(draw->Car->color().r, 1.0f);
        for (const auto& effect : draw->PS) {
            EXPECT_TRUE(effect && effect->IsPlaying()) << "the reveal's sparks";
        }
        EXPECT_FALSE(Main().AudioMgr->PlayersOf(engine::Format(GameMain::AudioPath, "a1SJCQWT")).empty())
            << "the draw's sound";
        if (price == 100) {
            ASSERT_TRUE(Frames(6));
            Shot("draw-revealed");
        }
        ASSERT_TRUE(Screens().Press("btn_MaskBg"));
        // From here on the draw pointer must not be used, as its screen is closing or gone; the
        // remaining checks read the shop.
        ASSERT_TRUE(RunUntil([&] { return Draw() == nullptr; }, 60));
        EXPECT_EQ(TextOf(shop->SGold), std::to_string(gold));
        // The label already shows the next price: 200 after the first draw, 400 after the second
        // and 800 after the third.
        EXPECT_EQ(TextOf(shop->Gold), std::to_string(price * 2));
        EXPECT_FALSE(Shown(shop->Cars[static_cast<std::size_t>(won)]->Mask)) << "the shop shows the new car";
    }
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::DrawNum], 3);
    EXPECT_TRUE(Shown(shop->DrawMask)) << "50 gold does not pay 800";
    EXPECT_FALSE(Screens().Press("btn_Draw"));

    // Every lottery car owned: the draw stays covered however rich the player is.
    for (std::size_t id = 1; id < Main().CarSetting->Players.size(); ++id) {
        // The loop starts at 1 because car 0 is never a prize. Cars obtained in other ways stay
        // locked, which shows that the cover depends on the lottery cars alone.
        if (Main().CarSetting->Players[id].ObType == ObtainType::Lottery) {
            SeveCtrl::SeveCar(static_cast<std::int32_t>(id));
        }
    }
    SeveCtrl::SeveInfo(GameInfo::Gold, 1000000);
    // The save was changed directly, not through a draw, so the shop is told to refresh its price
    // and cover.
    shop->ShowDrawGold();
    ASSERT_TRUE(Frames(2));
    EXPECT_TRUE(SeveCtrl::IsHaveAllLotteryCars());
    EXPECT_TRUE(Shown(shop->DrawMask));
    EXPECT_FALSE(shop->Draw->interactable());
    EXPECT_FALSE(Screens().Press("btn_Draw"));
    // Gives a draw that was wrongly accepted time to open its screen and take its gold before both
    // are checked.
    ASSERT_TRUE(Frames(10));
    EXPECT_EQ(Draw(), nullptr);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::Gold], 1000000);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ShopDraw, ::testing::Values("Chinese", "English"));

TEST_F(Shop, StartShopOnAFirstLaunchOpensTheShopInsteadOfTheFirstLevel) {
    Launch launch = ShopSession();
    launch.returningPlayer = false;
    launch.start = "shop";
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(ShopOpen());
    // The long wait gives a first level that starts late the chance to show itself by a car or a
    // changed state.
    ASSERT_TRUE(Frames(200));
    EXPECT_NE(ShopScreen(), nullptr);
    EXPECT_EQ(Main().CurrPlayer.Get(), nullptr) << "the first level's car is gone";
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);
    // The level was dropped without being reported as a lost run.
    EXPECT_EQ(Probe().Count(EventKey::GAMEOVER), 0);
}

TEST_F(Shop, WithTheSettingOffTheShopButtonShowsTheWaitingText) {
    // Plain Session passes no shop flag, and 5000 gold rules out poverty as the reason for the
    // refusal.
    Launch launch = Session();
    launch.autopilot = false;
    launch.saved = {{GameInfo::Gold, 5000}};
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Hall>() != nullptr; }, 10));
    ASSERT_TRUE(Frames(30));
    EXPECT_FALSE(Main().ShopEnabled);
    ASSERT_TRUE(Screens().Press("btn_Shop"));
    ASSERT_TRUE(RunUntil([&] { return Find<UI_Tip>() != nullptr; }, 10));
    EXPECT_EQ(Find<UI_Tip>()->TipContent, Main().GameSetting->WaitTip);
    ASSERT_TRUE(Frames(10));
    EXPECT_EQ(ShopScreen(), nullptr);
    EXPECT_NE(Find<UI_Hall>(), nullptr);

    // The same setting from settings.json, and the environment winning over the file.
    std::ofstream(DataDir() / "settings.json") << R"({"shop": "on"})";
    // The temporary stream closes at the end of its statement, so the file is complete when the
    // game starts. The launch still carries no flag, so "on" can come only from the file.
    ASSERT_TRUE(Start(launch));
    EXPECT_TRUE(Main().ShopEnabled);
    ::setenv("HALVEX_SHOP", "off", 1);
    // The file still says "on", so an "off" result shows that the variable wins.
    ASSERT_TRUE(Start(launch));
    ::unsetenv("HALVEX_SHOP");
    // The variable is already unset, but the setting was taken over during the start.
    EXPECT_FALSE(Main().ShopEnabled);
    // Opening the stream again replaces the old contents. With the variable gone too, the result
    // falls back to off.
    std::ofstream(DataDir() / "settings.json") << R"({"shop": "yes"})";
    ASSERT_TRUE(Start(launch)) << "a bad value is skipped with a warning";
    EXPECT_FALSE(Main().ShopEnabled);
}

} // namespace
} // namespace halvex_test
